// The deal log on SQLite in a temporary folder: recording, every search, sorting, statuses,
// reproducing a stored quote (and one edited under the hood), and comparing two.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/numtext.hpp"
#include "deal_helpers.hpp"
#include "log/desk_log.hpp"

namespace {

using namespace tq::testing;
using F = tq::Field;

struct LogTest : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tallyquote-log-" + std::to_string(::getpid()));
  std::string path = (dir / "desk" / "deals.sqlite").string();
  std::unique_ptr<tq::DealLog> log = tq::open_deal_log(path);
  ~LogTest() override { std::filesystem::remove_all(dir); }

  // The first deal for `customer`, priced at `price`, recorded on `deal` (0: a new one).
  tq::LogVersion quote(const std::string& customer, const std::string& stock, const char* price,
                       long long deal = 0) {
    TestDeal d = calculated(std::string("sellingprice=") + price);
    d.ws.details = {{"customer", customer}, {"stock", stock}, {"vin", "1HGCM82633A0043" + stock}};
    return log->record(tq::version_of(d.ws, d.prefs.values(), "quote", "sam", deal));
  }
};

TEST_F(LogTest, RecordsSearchesAndSorts) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // customers' names: this user's alone
  const auto a = quote("Ann Smith", "S1", "28000");
  const auto b = quote("Bob SMYTHE", "S2", "25000");
  const auto a2 = quote("Ann Smith", "S1", "27000", a.deal);
  EXPECT_EQ(a2.deal, a.deal);
  EXPECT_NE(b.deal, a.deal);
  EXPECT_EQ(log->set_status(b.deal, "pending", std::nullopt, "sam"), "worksheet");
  const auto ids = [&](tq::LogQuery q) {
    std::vector<long long> out;
    for (const auto& v : log->search(q)) out.push_back(v.id);
    return out;
  };
  const auto cents = [](const tq::LogVersion& v) { return std::llround(tq::val(v.payment) * 100); };
  // "key=value;..." as a search.
  const auto query = [](const std::string& list) {
    tq::LogQuery q;
    std::size_t at = 0;
    while (at < list.size()) {
      const std::size_t end = std::min(list.find(';', at), list.size());
      const std::string pair = list.substr(at, end - at), key = pair.substr(0, pair.find('='));
      const std::string value = pair.substr(pair.find('=') + 1);
      if (key == "customer") q.customer = value;
      if (key == "vin") q.vin = value;
      if (key == "stock") q.stock = value;
      if (key == "user") q.user = value;
      if (key == "status") q.status = value;
      if (key == "from") q.from = value;
      if (key == "to") q.to = value;
      if (key == "min") q.payment_min_cents = std::stoll(value);
      if (key == "max") q.payment_max_cents = std::stoll(value);
      if (key == "limit") q.limit = std::stoi(value);
      if (key == "offset") q.offset = std::stoll(value);
      if (key == "sort") q.sort = value, q.ascending = true;
      at = end + 1;
    }
    return q;
  };
  const std::string today = a.time.substr(0, 10);
  const std::pair<std::string, std::vector<long long>> cases[] = {
      {"", {a2.id, b.id, a.id}},  // newest first
      {"customer=SM", {a2.id, b.id, a.id}},
      {"customer=smi", {a2.id, a.id}},
      {"customer=ann s", {a2.id, a.id}},
      {"customer=bob x", {}},
      {"vin=1HGCM82633A0043S2", {b.id}},
      {"stock=S1", {a2.id, a.id}},
      {"user=sam", {a2.id, b.id, a.id}},
      {"status=pending;from=" + today + ";to=" + today, {b.id}},
      {"from=2000-01-01;to=2000-12-31", {}},
      {"min=" + std::to_string(cents(a2) - 1) + ";max=" + std::to_string(cents(a2) + 1), {a2.id}},
      {"limit=1;offset=1", {b.id}},
      {"sort=payment", {b.id, a2.id, a.id}},
  };
  for (const auto& [list, want] : cases) EXPECT_EQ(ids(query(list)), want) << list;
  const auto found = log->search(query("vin=1HGCM82633A0043S2"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].status, "pending");
  EXPECT_EQ(found[0].customer, "Bob SMYTHE");
}

TEST_F(LogTest, StatusesAreCheckedAndOneSoldPerStock) {
  const auto a = quote("Ann Smith", "S1", "28000"), b = quote("Cy Jones", "S1", "28500");
  EXPECT_EQ(log->set_status(a.deal, "pending", "worksheet", "sam"), "worksheet");
  // A second desk still thinking it is a worksheet is told, not overwritten.
  EXPECT_THROW(log->set_status(a.deal, "lost", "worksheet", "kim"), tq::LogError);
  EXPECT_EQ(log->set_status(a.deal, "sold", "pending", "sam"), "pending");
  try {
    log->set_status(b.deal, "sold", std::nullopt, "kim");
    ADD_FAILURE() << "a second sale of stock S1";
  } catch (const tq::LogError& e) {
    EXPECT_STREQ(e.what(), ("stock S1 is already sold on deal " + std::to_string(a.deal)).c_str());
  }
  EXPECT_THROW(log->set_status(999, "sold", std::nullopt, "kim"), tq::LogError);
  EXPECT_EQ(log->version(a.id)->status, "sold");
}

TEST_F(LogTest, ReproducesAndReportsAnEditedQuote) {
  const auto a = quote("Ann Smith", "S1", "28000"), b = quote("Ann Smith", "S1", "27500");
  EXPECT_TRUE(tq::reproduce(*log->version(a.id)).reproduces());
  // Changed under the hood: the stored payment no longer follows from the stored deal.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "UPDATE versions SET deal_json = replace(deal_json, '\"" + a.payment +
                          "\"', '\"999.99\"') WHERE id = " + std::to_string(a.id);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const auto r = tq::reproduce(*log->version(a.id));
  ASSERT_FALSE(r.reproduces());
  std::vector<std::string> named;
  for (const auto& d : r.differences) named.push_back(d.name + " " + d.first + " " + d.second);
  // The payment as stored against today's.
  EXPECT_EQ(named, std::vector<std::string>{"monthlypayment 999.99 " + a.payment});
  std::vector<std::string> compared;
  for (const auto& d : tq::compare_versions(*log->version(b.id), *log->version(b.id))) {
    compared.push_back(d.name);
  }
  EXPECT_TRUE(compared.empty());
  TestDeal c = calculated("sellingprice=27500");
  c.ws.details = {{"customer", "Ann Smith"}, {"stock", "S2"}, {"vin", "1HGCM82633A0043S1"}};
  c.ws.structure.tax = tq::TaxMethod::upfront_price;
  const auto v = log->record(tq::version_of(c.ws, c.prefs.values(), "save", "sam", 0));
  for (const auto& d : tq::compare_versions(*log->version(b.id), v)) compared.push_back(d.name);
  EXPECT_EQ(compared, (std::vector<std::string>{"structure.tax", "details.stock"}));
}

TEST_F(LogTest, RefusesWhatItCannotUse) {
  EXPECT_THROW(tq::open_deal_log("mysql://host/db"), tq::LogError);
  EXPECT_THROW(tq::open_deal_log("/proc/no/such/deals.sqlite"), tq::LogError);
  try {
    tq::open_deal_log("postgresql://desk:secret@127.0.0.1:1/deals");
    ADD_FAILURE() << "no server listens on port 1";
  } catch (const tq::LogError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(log->version(42).has_value());
}

}  // namespace
