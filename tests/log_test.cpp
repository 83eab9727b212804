// The deal log, one suite run on both engines: SQLite in a temporary folder, and PostgreSQL on
// the private server tools/pg_private.sh starts (TALLYQUOTE_PG_URL; each test its own
// database). Every search, sorting by every column and paging by key, the bounds a person types,
// statuses and the stock conflict with the same texts, the upgrade from a version-1 log, and
// what the log refuses or gives up on. Run with TZ=America/New_York.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/numtext.hpp"
#include "deal_helpers.hpp"
#include "exchange/log_versions.hpp"

namespace {

using namespace tq::testing;
namespace fs = std::filesystem;

// Local days are New York's, whatever the machine's zone.
const auto* const kNewYork = ::testing::AddGlobalTestEnvironment([] {
  struct Zone : ::testing::Environment {
    void SetUp() override {
      ::setenv("TZ", "America/New_York", 1);
      ::tzset();
    }
  };
  return new Zone;
}());

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void sqlite_exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A log of its own for each test, on the engine the parameter names.
struct Engine : ::testing::TestWithParam<std::string> {
  fs::path dir =
      fs::temp_directory_path() / ("tallyquote-log-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string where;

  void SetUp() override {
    fs::create_directories(dir);
    if (GetParam() == "sqlite") {
      where = (dir / "desk" / "deals.sqlite").string();
      return;
    }
    const char* url = std::getenv("TALLYQUOTE_PG_URL");
    if (!url) GTEST_SKIP() << "no PostgreSQL server (run through tools/pg_private.sh)";
    static int count = 0;
    const std::string base = url,
                      name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    ASSERT_EQ(psql(base, "-qc 'CREATE DATABASE " + name + "'"), 0);
    where = base.substr(0, base.rfind('/') + 1) + name;
  }
  void TearDown() override { fs::remove_all(dir); }

  static int psql(const std::string& url, const std::string& args) {
    return std::system(("psql -X '" + url + "' " + args + " > /dev/null").c_str());
  }

  // A version-1 log, as the desks of the last release wrote it.
  void load_version_1() {
    const std::string data = TALLYQUOTE_TEST_DATA;
    if (GetParam() == "sqlite") {
      fs::create_directories(fs::path(where).parent_path());
      sqlite_exec(where, read_all(data + "/log_v1.sql"));
    } else {
      ASSERT_EQ(psql(where, "-q -f " + data + "/log_v1_pg.sql"), 0);
    }
  }

  std::unique_ptr<tq::DealLog> open(int timeout = tq::kDefaultLogTimeout) {
    return tq::open_deal_log(where, timeout);
  }
};

// A priced quote with details, as the desk records it.
tq::LogVersion quote(const std::string& details, const std::string& fields, long long deal = 0,
                     const std::string& desk = "front") {
  TestDeal d = calculated(fields);
  for (const auto& [key, value] : named_texts(details, [](const std::string& k) { return k; })) {
    std::string text = value;
    std::replace(text.begin(), text.end(), '_', ' ');
    d.ws.details[key] = text;
  }
  if (d.ws.details.count("state")) {
    d.ws.structure.state = d.ws.details["state"];
    d.ws.details.erase("state");
  }
  return tq::version_of(d.ws, d.prefs.values(), "quote", desk, deal);
}

std::vector<long long> ids(const std::vector<tq::LogVersion>& found) {
  std::vector<long long> out;
  for (const auto& v : found) out.push_back(v.id);
  return out;
}

tq::LogQuery query(const tq::LogQueryTexts& texts) {
  auto read = tq::read_log_query(texts);
  if (const auto* why = std::get_if<std::string>(&read)) throw std::runtime_error(*why);
  return std::get<tq::LogQuery>(read);
}

TEST_P(Engine, SearchesAsTheDeskTypes) {
  const auto log = open();
  // customer, VIN, stock, salesperson; the fields priced.
  const tq::LogVersion a = log->record(
      quote("customer=Ödön_Ünal vin=1HGCM82633A004352 stock=STA salesperson=Dana", "term=36"));
  const tq::LogVersion b = log->record(
      quote("customer=Ann_O'Brien vin=2T1BURHE0JC012345 stock=STB salesperson=Kim", "term=120"));
  const tq::LogVersion c = log->record(quote(
      "customer=Mary_Smith-Jones vin=3VWDX7AJ5BM123456 stock=STC salesperson=dana", "term=6"));
  const tq::LogVersion d = log->record(quote("customer=Ann_Ann", "sellingprice=20000", 0, "back"));
  const std::pair<tq::LogQueryTexts, std::vector<long long>> cases[] = {
      {{}, {d.id, c.id, b.id, a.id}},
      {{.customer = "ünal"}, {a.id}},
      {{.customer = "ODON"}, {a.id}},
      {{.customer = "O'Brien"}, {b.id}},
      {{.customer = "brien"}, {b.id}},
      {{.customer = "smith jones"}, {c.id}},
      {{.customer = "Smith-Jones"}, {c.id}},
      {{.customer = "jones smi"}, {c.id}},
      {{.customer = "ann ann"}, {d.id}},  // each word of the query a different word of the name
      {{.customer = "ann a"}, {d.id}},
      {{.customer = "mary mary"}, {}},
      {{.vin = "012345"}, {b.id}},  // the last 6 or 8 characters, any case
      {{.vin = "jc012345"}, {b.id}},
      {{.vin = "2T1BURHE0JC012345"}, {b.id}},
      {{.vin = "2T1BURHE0JC01234"}, {}},
      {{.stock = "STB"}, {b.id}},
      {{.vehicle = "STB"}, {b.id}},  // under 6 characters: a stock number only
      {{.vehicle = "123456"}, {c.id}},
      {{.salesperson = "DANA"}, {c.id, a.id}},
      {{.desk = "back"}, {d.id}},
      {{.payment_min = "$" + a.payment, .payment_max = " "}, {c.id, a.id}},
      {{.payment_min = "1,000"}, {c.id}},
  };
  for (const auto& [texts, want] : cases) {
    EXPECT_EQ(ids(log->search(query(texts))), want)
        << texts.customer << texts.vin << texts.vehicle << texts.salesperson << texts.payment_min;
  }
  const auto found = log->search(query({.vin = "JC012345"}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].customer, "Ann O'Brien");
  EXPECT_EQ(found[0].salesperson, "Kim");
  EXPECT_EQ(found[0].user, "front");
}

TEST_P(Engine, SortsByEveryColumnAndPagesByKey) {
  const auto log = open();
  // Terms and totals that sort otherwise as text, and empty keys, which sort last either way.
  const char* rows[][3] = {{"customer=Cy stock=S2 salesperson=Bo state=NY", "term=6", ""},
                           {"customer=ann stock=S10", "term=120", ""},
                           {"customer=Bea salesperson=al state=NJ", "term=36", ""},
                           {"stock=S1", "term=48", ""},
                           {"customer=Dee salesperson=Al", "term=36 sellingprice=20000", ""}};
  std::vector<tq::LogVersion> all;
  for (const auto& r : rows) all.push_back(log->record(quote(r[0], r[1])));
  for (const tq::LogColumn& c : tq::log_columns()) {
    for (const bool ascending : {true, false}) {
      tq::LogQuery q;
      q.sort = c.name;
      q.ascending = ascending;
      q.limit = 100;
      const auto whole = log->search(q);
      ASSERT_EQ(whole.size(), all.size()) << c.name;
      // In order of the shown value (numbers as numbers, names folded), then id; empty last.
      for (std::size_t i = 1; i < whole.size(); ++i) {
        const auto key = [&](const tq::LogVersion& v) {
          const std::string text = v.*c.text;
          return std::pair(text.empty(), c.number ? tq::val(text) : 0.0);
        };
        const auto [empty0, n0] = key(whole[i - 1]);
        const auto [empty1, n1] = key(whole[i]);
        EXPECT_LE(empty0, empty1) << c.name << " " << ascending;
        if (c.number && !empty0 && !empty1) {
          EXPECT_TRUE(ascending ? n0 <= n1 : n0 >= n1) << c.name << " " << n0 << " " << n1;
        }
      }
      // Two at a time by key, and by offset, give the same rows as the whole.
      std::vector<long long> by_key, by_offset;
      q.limit = 2;
      for (q.after.reset(); by_key.size() <= all.size();) {
        const auto page = log->search(q);
        for (const auto& v : page) by_key.push_back(v.id);
        if (page.size() < 2) break;
        q.after = tq::LogAfter{page.back().sort_key, page.back().id};
      }
      q.after.reset();
      for (q.offset = 0; by_offset.size() <= all.size(); q.offset += 2) {
        const auto page = log->search(q);
        for (const auto& v : page) by_offset.push_back(v.id);
        if (page.size() < 2) break;
      }
      EXPECT_EQ(by_key, ids(whole)) << c.name;
      EXPECT_EQ(by_offset, ids(whole)) << c.name;
    }
  }
  tq::LogQuery by_term;
  by_term.sort = "term";
  by_term.ascending = true;
  EXPECT_EQ(ids(log->search(by_term)),
            (std::vector<long long>{all[0].id, all[2].id, all[4].id, all[3].id, all[1].id}));
}

TEST_P(Engine, StatusesByVersionWithOneSalePerStock) {
  const auto log = open();
  const auto first = log->record(quote("customer=Ödön_Ünal stock=STA", "term=36"));
  const auto second = log->record(quote("customer=Ödön_Ünal stock=STA", "term=48", first.deal));
  const auto other = log->record(quote("customer=Cy_Jones stock=STA", "term=36"));
  EXPECT_EQ(log->set_status({.deal = first.deal}, "pending", "worksheet", "kim").versions,
            (std::vector<long long>{second.id, first.id}));
  // The signed one alone is sold; a new pencil takes the deal's newest unsold status.
  EXPECT_EQ(log->set_status({.version = first.id}, "sold", "pending", "kim").replaced, "pending");
  const auto third = log->record(quote("customer=Ödön_Ünal stock=STA", "term=39", first.deal));
  EXPECT_EQ(third.status, "pending");
  EXPECT_EQ(ids(log->search(query({.status = "sold"}))), std::vector<long long>{first.id});
  const std::string day = tq::local_time_text(first.time).substr(0, 10);
  const std::pair<std::function<void()>, std::string> refusals[] = {
      {[&] { log->set_status({.version = other.id}, "sold", std::nullopt, "sam"); },
       "Stock STA is already sold: Ödön Ünal, version " + std::to_string(first.id) + ", " + day},
      {[&] { log->set_status({.version = second.id}, "sold", std::nullopt, "sam"); },
       "Stock STA is already sold: Ödön Ünal, version " + std::to_string(first.id) + ", " + day},
      {[&] { log->set_status({.deal = first.deal}, "sold", std::nullopt, "sam"); },
       "A whole deal is never sold: choose the version the customer signed."},
      {[&] { log->set_status({.version = second.id}, "lost", "worksheet", "sam"); },
       "Version " + std::to_string(second.id) +
           " is pending now, not worksheet: someone changed "
           "it first."},
      {[&] { log->set_status({.version = 999}, "lost", std::nullopt, "sam"); },
       "There is no version 999 in the log."},
      {[&] { log->record(quote("customer=" + std::string(201, 'x'), "")); },
       "The customer's name is longer than 200 characters."},
      {[&] { log->record(quote("customer=a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u", "")); },
       "The customer's name has more than 20 words."},
  };
  for (const auto& [act, want] : refusals) {
    try {
      act();
      ADD_FAILURE() << "not refused: " << want;
    } catch (const tq::LogError& e) {
      EXPECT_EQ(std::string(e.what()), want);
    }
  }
  // Moved back, another may be sold; a whole deal moves only its unsold versions.
  log->set_status({.version = first.id}, "pending", "sold", "kim");
  log->set_status({.version = other.id}, "sold", "worksheet", "kim");
  EXPECT_EQ(log->set_status({.deal = first.deal}, "lost", std::nullopt, "kim").versions.size(), 3u);
  EXPECT_EQ(log->version(other.id)->status, "sold");
}

TEST_P(Engine, UpgradesAVersionOneLog) {
  load_version_1();
  const auto log = open();
  // The sold deal's newest version is the one sold; the others keep what the deal was before.
  EXPECT_EQ(ids(log->search(query({.status = "sold"}))), std::vector<long long>{3});
  EXPECT_EQ(log->version(1)->status, "worksheet");
  EXPECT_EQ(log->version(4)->status, "pending");
  // Names folded again, salespeople from the stored deals, numbers as numbers.
  EXPECT_EQ(ids(log->search(query({.customer = "unal"}))), (std::vector<long long>{3, 2, 1}));
  EXPECT_EQ(ids(log->search(query({.customer = "jones"}))), std::vector<long long>{5});
  EXPECT_EQ(ids(log->search(query({.salesperson = "dana"}))), (std::vector<long long>{5, 3, 2, 1}));
  EXPECT_EQ(ids(log->search(query({.vin = "a004352"}))), (std::vector<long long>{3, 2, 1}));
  tq::LogQuery by_term;
  by_term.sort = "term";
  by_term.ascending = true;
  EXPECT_EQ(ids(log->search(by_term)), (std::vector<long long>{3, 6, 1, 5, 2, 4}));
  EXPECT_TRUE(tq::reproduce(*log->version(2)).reproduces());
  // A version recorded now joins its deal as any.
  const auto next = log->record(quote("customer=Ödön_Ünal stock=STA", "term=24", 1));
  EXPECT_EQ(next.status, "worksheet");
  EXPECT_EQ(open()->search(query({.customer = "odon"})).size(), 4u);
}

// Version 1 lowered ASCII letters alone, so "Élise" sorted after "Mary"; the upgrade folds every
// stored name again, and she sorts and is found as a new version would be.
TEST_P(Engine, TheUpgradeFoldsEveryStoredName) {
  load_version_1();
  const std::string elise =
      "INSERT INTO versions (deal, time, desk_user, trigger_name, customer, customer_key, vin, "
      "stock, term, payment, payment_cents, total_due, program, deal_json, preferences) SELECT "
      "deal, time, desk_user, trigger_name, 'Élise Roy', 'Élise roy', vin, stock, term, payment, "
      "payment_cents, total_due, program, deal_json, preferences FROM versions WHERE id = 5";
  if (GetParam() == "sqlite") {
    sqlite_exec(where, elise);
  } else {
    ASSERT_EQ(psql(where, "-qc \"" + elise + "\""), 0);
  }
  const auto log = open();
  tq::LogQuery by_customer;
  by_customer.sort = "customer";
  by_customer.ascending = true;
  EXPECT_EQ(ids(log->search(by_customer)), (std::vector<long long>{4, 7, 5, 1, 2, 3, 6}));
  EXPECT_EQ(ids(log->search(query({.customer = "elise"}))), std::vector<long long>{7});
}

TEST_P(Engine, LocalDaysAcrossADaylightSavingChange) {
  const auto log = open();
  // 8:40 pm in New York on 7 December is 01:40 UTC on the 8th; 8 March 2026 has 23 hours.
  const char* times[] = {"2026-12-08T01:40:00Z", "2026-12-07T04:59:59Z", "2026-03-08T05:00:00Z",
                         "2026-03-09T03:59:59Z", "2026-03-09T04:00:00Z"};
  std::vector<tq::LogVersion> v;
  for (const char* t : times) {
    tq::LogVersion q = quote("customer=Ann", "");
    q.time = t;
    v.push_back(log->record(q));
  }
  EXPECT_EQ(ids(log->search(query({.from = "2026-12-07", .to = "2026-12-07"}))),
            std::vector<long long>{v[0].id});
  EXPECT_EQ(ids(log->search(query({.from = "2026-03-08", .to = "2026-03-08"}))),
            (std::vector<long long>{v[3].id, v[2].id}));
  EXPECT_EQ(tq::local_time_text(v[0].time), "2026-12-07 20:40");
  EXPECT_EQ(v[0].time, "2026-12-08T01:40:00Z");  // stored and answered in UTC
}

TEST_P(Engine, ReproducesAndTellsAVersionEditedUnderTheHood) {
  const auto log = open();
  const auto a = log->record(quote("customer=Ann", "sellingprice=28000"));
  EXPECT_TRUE(tq::reproduce(*log->version(a.id)).reproduces());
  // Changed under the hood: the stored payment no longer follows from the stored deal.
  const std::string sql = "UPDATE versions SET deal_json = replace(deal_json, '\"" + a.payment +
                          "\"', '\"999.99\"') WHERE id = " + std::to_string(a.id);
  if (GetParam() == "sqlite") {
    sqlite_exec(where, sql);
  } else {
    ASSERT_EQ(psql(where, "-qc \"" + sql + "\""), 0);
  }
  const auto r = tq::reproduce(*log->version(a.id));
  ASSERT_EQ(r.differences.size(), 1u);
  EXPECT_EQ(r.differences[0].name + " " + r.differences[0].first + " " + r.differences[0].second,
            "monthlypayment 999.99 " + a.payment);
}

// A wrong password given in the URL, refused by a real server, is named nowhere.
TEST_P(Engine, AWrongPasswordIsNeverShown) {
  if (GetParam() != "postgres") GTEST_SKIP() << "a PostgreSQL server that asks for a password";
  ASSERT_EQ(psql(where, "-qc \"CREATE ROLE tq_password_check LOGIN PASSWORD 'Right1Pw'\""), 0);
  const std::string host = where.substr(0, where.rfind('/')).substr(where.find('@') + 1);
  for (const std::string& url :
       {"postgresql://" + host + "/deals?user=tq_password_check&password=S3cretPw",
        "postgresql://tq_password_check:S3cretPw@" + host + "/deals"}) {
    try {
      tq::open_deal_log(url)->search({});
      ADD_FAILURE() << "a wrong password let in";
    } catch (const tq::LogError& e) {
      EXPECT_EQ(std::string(e.what()).find("S3cret"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("password authentication failed"), std::string::npos)
          << e.what();
    }
  }
  psql(where, "-qc 'DROP ROLE tq_password_check'");
}

// A server restarted under a desk's open connection: its next quote is logged all the same.
TEST_P(Engine, ALostConnectionIsTriedOnceMore) {
  const char* restart = std::getenv("TALLYQUOTE_PG_RESTART");
  if (GetParam() != "postgres" || !restart) GTEST_SKIP() << "a PostgreSQL server to restart";
  const auto log = open();
  log->record(quote("customer=Ann", ""));
  ASSERT_EQ(std::system((std::string(restart) + " > /dev/null").c_str()), 0);
  EXPECT_EQ(log->record(quote("customer=Bo", "")).id, 2);
  EXPECT_EQ(log->search({}).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Log, Engine, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// What a person types is checked once, for the window and the CLI alike.
TEST(LogQuery, RefusesWhatIsNoBoundOrDate) {
  const std::pair<tq::LogQueryTexts, const char*> refused[] = {
      {{.payment_min = "abc"}, "Payment from \"abc\" is not an amount."},
      {{.payment_max = "NaN"}, "Payment to \"NaN\" is not an amount."},
      {{.payment_min = "1e3"}, "Payment from \"1e3\" is not an amount."},
      {{.payment_min = "12.345"}, "Payment from \"12.345\" is not an amount."},
      {{.from = "2026-02-31"}, "From \"2026-02-31\" is not a date (2026-12-01)."},
      {{.to = "12/01/2026"}, "To \"12/01/2026\" is not a date (2026-12-01)."},
      {{.vin = "12345"},
       "The VIN to find, \"12345\", must be its last 6 to 16 characters or all 17."},
      {{.status = "won"}, "There is no status \"won\"."},
  };
  for (const auto& [texts, why] : refused) {
    auto read = tq::read_log_query(texts);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << why;
    EXPECT_EQ(std::get<std::string>(read), why);
  }
  const auto q = query({.from = "2024-02-29", .payment_min = "$300", .payment_max = "1,000.5"});
  EXPECT_EQ(q.payment_min_cents, 30000);
  EXPECT_EQ(q.payment_max_cents, 100050);
  EXPECT_EQ(q.from_utc, "2024-02-29T05:00:00Z");
  EXPECT_FALSE(query({.payment_min = "  "}).payment_min_cents.has_value());
}

TEST(LogNames, FoldAndSplitAsTyped) {
  EXPECT_EQ(tq::fold_name("Ödön Ünal"), "odon unal");
  EXPECT_EQ(tq::fold_name("U\xCC\x88nal ÆSØ Łukasz ß"), "unal aeso lukasz ss");
  EXPECT_EQ(tq::name_words("Ann O'Brien-Smith  jr."),
            (std::vector<std::string>{"ann", "o", "brien", "smith", "jr"}));
  // A long name is split in one pass: 110,000 distinct words at once.
  std::string huge;
  for (int i = 0; i < 110000; ++i) huge += "w" + std::to_string(i) + " ";
  EXPECT_EQ(tq::name_words(huge).size(), 110000u);
  EXPECT_EQ(tq::name_refusal(std::string(200, 'x')), "");
}

struct SqliteLog : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("tallyquote-sqlite-" + std::to_string(::getpid()));
  std::string path = (dir / "deals.sqlite").string();
  SqliteLog() { fs::create_directories(dir); }
  ~SqliteLog() override { fs::remove_all(dir); }
};

TEST_F(SqliteLog, SearchingNothingMakesNothing) {
  const std::string missing = (dir / "none" / "deals.sqlite").string();
  EXPECT_TRUE(tq::open_deal_log(missing)->search({}).empty());
  EXPECT_FALSE(tq::open_deal_log(missing)->version(1).has_value());
  EXPECT_FALSE(fs::exists(dir / "none"));
  const auto v = tq::open_deal_log(path)->record(quote("customer=Ann", ""));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // customers' names: this user's alone
  EXPECT_EQ(ids(tq::open_deal_log(path)->search({})), std::vector<long long>{v.id});
}

TEST_F(SqliteLog, ANewerLogIsRefusedNamingItsVersion) {
  tq::open_deal_log(path)->record(quote("customer=Ann", ""));
  sqlite_exec(path, "PRAGMA user_version = 3");
  try {
    tq::open_deal_log(path)->search({});
    ADD_FAILURE() << "a log of schema version 3 read";
  } catch (const tq::LogError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 3"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("every desk is upgraded together"), std::string::npos);
  }
}

// A version-1 log another desk holds (upgrading it) is said as such, after the timeout.
TEST_F(SqliteLog, ADeskWaitingOnAnUpgradeIsTold) {
  sqlite_exec(path, read_all(std::string(TALLYQUOTE_TEST_DATA) + "/log_v1.sql"));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  try {
    tq::open_deal_log(path, 2)->search({});
    ADD_FAILURE() << "read while another desk upgrades";
  } catch (const tq::LogError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("The deal log is being upgraded", 0), 0u) << e.what();
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(tq::open_deal_log(path)->search({}).size(), 6u);  // then upgraded and read
}

TEST_F(SqliteLog, AnotherProgramsFileIsLeftAsItIs) {
  const std::string other = (dir / "other.sqlite").string(), tiny = (dir / "tiny").string();
  sqlite_exec(other, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')");
  std::ofstream(tiny) << "x";
  for (const std::string& file : {other, tiny}) {
    const std::string before = read_all(file);
    for (int write = 0; write < 2; ++write) {
      try {
        if (write) {
          tq::open_deal_log(file)->record(quote("customer=Ann", ""));
        } else {
          tq::open_deal_log(file)->search({});
        }
        ADD_FAILURE() << file << " taken for a log";
      } catch (const tq::LogError& e) {
        EXPECT_EQ(std::string(e.what()),
                  file + " is not a Tallyquote deal log; it was left as it is.");
      }
    }
    EXPECT_EQ(read_all(file), before) << file;
    EXPECT_FALSE(fs::exists(file + "-wal"));
  }
}

TEST_F(SqliteLog, AHeldLockCostsAWriterTheTimeoutAndAReaderNothing) {
  const auto log = tq::open_deal_log(path);
  const auto v = log->record(quote("customer=Ann", ""));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  EXPECT_EQ(ids(tq::open_deal_log(path)->search({})), std::vector<long long>{v.id});
  const auto searched = Clock::now();
  EXPECT_THROW(tq::open_deal_log(path, 2)->record(quote("customer=Bo", "")), tq::LogError);
  const auto gave_up = Clock::now();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_LT(searched - started, std::chrono::milliseconds(1000));
  EXPECT_GE(gave_up - searched, std::chrono::milliseconds(1900));
  EXPECT_LT(gave_up - searched, std::chrono::milliseconds(2500));
}

TEST(PostgresLog, NoPasswordIsEverShownAndAHungServerCostsTheTimeout) {
  // A server that takes the connection and never answers: the kernel accepts it on our behalf.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string hung = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  const std::pair<std::string, std::vector<std::string>> urls[] = {
      {"postgresql://127.0.0.1:1/deals?user=desk&password=S3cretPw", {"S3cretPw"}},
      {"postgres://desk:S3cretPw@[::1:1/deals", {"S3cretPw"}},
      {"postgresql://desk:S3cretPw%zz@127.0.0.1:1/deals", {"S3cretPw"}},
      {"postgresql://desk:S3c@retPw@127.0.0.1:1/deals", {"S3c", "retPw"}},
      {"postgresql://desk:S3cretPw@" + hung + "/deals", {"S3cretPw"}},
  };
  for (const auto& [url, secrets] : urls) {
    const auto started = std::chrono::steady_clock::now();
    try {
      tq::open_deal_log(url, 2)->search({});
      ADD_FAILURE() << "no server answers " << url;
    } catch (const tq::LogError& e) {
      for (const std::string& s : secrets) {
        EXPECT_EQ(std::string(e.what()).find(s), std::string::npos) << e.what();
      }
      EXPECT_NE(std::string(e.what()).find("postgres"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500)) << url;
  }
  ::close(listener);
}

TEST(LogVersions, RefusedWhenTheDealCouldNeverBeOpenedAgain) {
  TestDeal d = calculated("");
  d.ws[tq::Field::msrp] = std::string(tq::kMaxFieldText + 1, '1');
  EXPECT_THROW(tq::version_of(d.ws, d.prefs.values(), "cli", "desk", 0), tq::LogError);
  d.ws[tq::Field::msrp] = "30000";
  const auto v = tq::version_of(d.ws, d.prefs.values(), "cli", "desk", 0);
  EXPECT_TRUE(tq::same_deal(v, v));
  d.ws[tq::Field::sellingprice] = "27000";
  EXPECT_FALSE(tq::same_deal(v, tq::version_of(d.ws, d.prefs.values(), "cli", "desk", 0)));
}

TEST(LogVersions, ComparesWithTheDifferencesFirstByCaption) {
  TestDeal d = calculated("sellingprice=27500");
  d.ws.details = {{"customer", "Ann Smith"}, {"stock", "S1"}};
  const auto a = tq::version_of(d.ws, d.prefs.values(), "save", "sam", 0);
  d.ws.details["stock"] = "S2";
  d.ws.structure.tax = tq::TaxMethod::upfront_price;
  const auto b = tq::version_of(d.ws, d.prefs.values(), "save", "sam", 0);
  const tq::SideBySide both = tq::side_by_side(a, b);
  ASSERT_EQ(both.differing, 2u);
  EXPECT_EQ(tq::difference_caption(both.rows[0].name), "Sales tax");
  EXPECT_EQ(tq::difference_caption(both.rows[1].name), "Stock number");
  for (std::size_t i = both.differing; i < both.rows.size(); ++i) {
    EXPECT_EQ(both.rows[i].first, both.rows[i].second);
    EXPECT_EQ(tq::difference_caption(both.rows[i].name).find('.'), std::string::npos)
        << both.rows[i].name;
  }
}

}  // namespace
