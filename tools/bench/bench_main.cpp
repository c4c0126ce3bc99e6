// Measures the program's own routes on a large ledger beside the engine's time for the
// same work. Usage: qz-bench [--lines N] [--counterparties N] [--projects N] [--runs N]
// [--folder DIR] [--qz PATH] [--only NAME] [--generate-only] [--carry-check YEAR]
// [--server [--clients N] [--load-seconds N]] (the server of QZ_TEST_SERVER; --only server)
// A folder that already holds qz.fdb is measured as it is (made earlier with the same shape).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/amount.h"
#include "db/credentials.h"
#include "db/line_key.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "db/year_guard.h"
#include "dispatch/dispatcher.h"
#include "tools/bench/bridge_round_trip.h"
#include "tools/bench/engine_time.h"
#include "tools/bench/fixed_page.h"
#include "tools/bench/ledger_generator.h"
#include "tools/bench/server_load.h"
#include "tools/bench/stopwatch.h"

namespace fs = std::filesystem;

namespace {

// Holds the command-line settings; flags not given keep the defaults below and those of
// LedgerShape and ServerBenchSettings.
struct Options {
    LedgerShape shape;
    int runs = 5;
    std::string folder;
    std::string qz;
    std::string only;           // one measurement by its method name, for profiling
    bool generateOnly = false;  // make the ledger and stop (browser tests, page timings)
    std::string carryCheck;     // a year: print its carried opening lines beside the engine's
    bool server = false;        // also on the Firebird server of QZ_TEST_SERVER
    ServerBenchSettings serverSettings;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // These two flags take no value; every other name consumes the next argument.
        if (name == "--generate-only" || name == "--server") {
            (name == "--server" ? o.server : o.generateOnly) = true;
            continue;
        }
        // An option left without a value at the end ends parsing. An unknown name is skipped
        // together with its value.
        if (i + 1 >= argc) break;
        std::string value = argv[++i];
        if (name == "--lines")
            o.shape.lines = std::atol(value.c_str());
        else if (name == "--counterparties")
            o.shape.counterparties = std::atoi(value.c_str());
        else if (name == "--projects")
            o.shape.projects = std::atoi(value.c_str());
        else if (name == "--runs")
            o.runs = std::atoi(value.c_str());
        else if (name == "--folder")
            o.folder = value;
        else if (name == "--qz")
            o.qz = value;
        else if (name == "--only")
            o.only = value;
        else if (name == "--carry-check")
            o.carryCheck = value;
        else if (name == "--clients")
            o.serverSettings.clients = std::atoi(value.c_str());
        else if (name == "--load-seconds")
            o.serverSettings.seconds = std::atoi(value.c_str());
    }
    if (o.folder.empty()) {
        // Without --folder, a new directory under /tmp is made for the generated ledger.
        char pattern[] = "/tmp/qz-bench-XXXXXX";
        o.folder = mkdtemp(pattern);
    }
    return o;
}

// Times below 10 ms keep three decimals: the small routes take tens of microseconds.
void printRow(const std::string& work, double program, double engine) {
    // Three decimals are used when either time is below 10 ms. For example, 0.00004 s and 0.0012 s
    // print as 0.040 ms and 1.200 ms with a ratio of 0.03. The ratio is program over engine, and 0
    // when the engine time is 0.
    const int decimals = std::min(program, engine) < 0.01 ? 3 : 1;
    std::printf("| %-44s | %10.*f ms | %10.*f ms | %6.2f |\n", work.c_str(), decimals,
                program * 1000, decimals, engine * 1000, engine > 0 ? program / engine : 0.0);
    std::fflush(stdout);
}

// Times each route of the program through the bean dispatcher beside the cheapest engine-only work
// giving the same result, printing one row per pair. The dispatcher and the engine clock share one
// database: session_ serves the dispatcher, and engine_ opens the same file on its own.
class Bench {
  public:
    Bench(const Options& o, const GeneratedLedger& g)
        : o_(o),
          g_(g),
          session_(o.folder),
          dispatcher_(session_, o.folder),
          engine_(session_.databasePath()) {}

    bool call(const std::string& bean, const std::string& method, const FieldMap& fields,
              const std::string& param = "") {
        // The page's fields and written output are reset on every call, so page_.written holds
        // only this call's output.
        page_.fields = fields;
        page_.written.clear();
        return dispatcher_.userBeans(page_, "", bean, method, param);
    }

    // A route that works on the fields captured from a posted form.
    bool callCaptured(const std::string& bean, const std::string& method, const FieldMap& fields) {
        // Routes that read a posted form take their fields from the dispatcher's field map, so the
        // page's own fields are left empty.
        dispatcher_.fieldMap() = fields;
        return call(bean, method, {});
    }

    FieldMap entryFields(const std::string& month) const {
        // Uses the second generated year, the first book, the payable side and counterparty 42, so
        // the ledger needs at least 43 counterparties.
        return {{"LB5", g_.years[1]},           {"LB6", month},
                {"LB7", g_.books[0]},           {"KM1", "应付"},
                {"LB9", g_.counterparties[42]}, {"LB8", ""},
                {"KM2", g_.payableAccounts[0]}};
    }

    void runningSums() {
        FieldMap f = entryFields("06");
        // Each medianSeconds call repeats its work o_.runs times and keeps the median.
        double program = medianSeconds(o_.runs, [&] { call("QzFk", "getSum", f); });
        // The engine's best: one prepared query of conditional sums, read-only.
        EngineClock::PreparedQuery sums(
            engine_,
            "select sum(case when LB6='00' then snye end),"
            "sum(case when LB6>'00' then xzyfk end),sum(case when LB6>'00' then xzfk end),"
            "sum(qmye) from B_CYFKB where LB5=? and LB7=? and KM1=? and LB9=? and LB6<=?");
        double engine = medianSeconds(o_.runs, [&] {
            // The parameters follow the order of the placeholders: year, book, side, counterparty,
            // month.
            sums.run({f["LB5"], f["LB7"], f["KM1"], f["LB9"], "06"});
        });
        printRow("getSum (one counterparty, month 06)", program, engine);

        f["LB6"] = "06";
        program = medianSeconds(o_.runs, [&] { call("QzFk", "getList", f); });
        EngineClock::PreparedQuery list(
            engine_,
            "select dm,lb5,lb6,lb7,km2,lb9,lb8,dw2,lb1,lb2,lb3,lb4,htje,jsje,snye,xzyfk,xzfk "
            "from B_CYFKB where LB5=? and LB6=? and LB7=? and KM1=? and LB9=? order by lb6,lb9");
        engine = medianSeconds(o_.runs, [&] {
            // No lines found would make the comparison meaningless, so it is reported.
            if (list.run({f["LB5"], "06", f["LB7"], f["KM1"], f["LB9"]}) == 0)
                std::fprintf(stderr, "  getList: the engine found no lines\n");
        });
        printRow("getList (one counterparty and month)", program, engine);
    }

    // Pages the engine has written for this attachment so far.
    long pagesWritten() {
        // The counter is cumulative for this attachment, so callers take the difference around the
        // work they measure.
        return std::stol(session_.queryValue(
            "select s.mon$page_writes from mon$attachments a join mon$io_stats s"
            " on s.mon$stat_id=a.mon$stat_id where a.mon$attachment_id=current_connection"));
    }

    // The same route with and without the record of its change, runs of each in turn so that
    // both meet the same disk; the ratio is what the record adds to a line saved. The pages
    // the engine writes per call (each one a synchronous write at the commit) are counted
    // beside, a figure a busy disk does not blur.
    void changeRecordCost(FieldMap f, int& n) {
        for (const char* method : {"add", "update"}) {
            std::vector<double> bare, recorded;
            double pages[2] = {0, 0};
            // Three rounds alternate recording off and on, so a slow spell of the disk falls on
            // both sides rather than on one.
            for (int round = 0; round < 3; ++round) {
                for (bool on : {false, true}) {
                    session_.setChangesRecorded(on);
                    const long before = pagesWritten();
                    (on ? recorded : bare).push_back(medianSeconds(o_.runs, [&] {
                        // A new remark on every call makes each add insert a distinct line and
                        // each update actually change the line.
                        f["BZ"] = "bench record " + std::to_string(n++);
                        call("QzFk", method, f);
                    }));
                    // This adds the average pages per call. For example, with runs=5, a batch
                    // writing 40 pages adds 40/15; three such rounds sum to 8 pages per call.
                    pages[on] += static_cast<double>(pagesWritten() - before) / (3 * o_.runs);
                }
            }
            // Change recording is left on for the rest of the bench.
            session_.setChangesRecorded(true);
            printRow(std::string(method) + " with change record / without", median(recorded),
                     median(bare));
            std::printf("| %-44s | %10.1f pg | %10.1f pg | %6.2f |\n",
                        (std::string("  pages written per ") + method).c_str(), pages[1], pages[0],
                        pages[0] > 0 ? pages[1] / pages[0] : 0.0);
        }
    }

    void entry() {
        FieldMap f = entryFields("05");
        f["XZYFK"] = "1200.50";
        f["XZFK"] = "300";
        f["DW2"] = g_.units[0];
        // n is shared by the program's remarks, the engine's keys and the engine's record ids, and
        // it keeps rising across entry() and changeRecordCost.
        int n = 0;
        double program = medianSeconds(o_.runs, [&] {
            f["BZ"] = "bench add " + std::to_string(n++);
            call("QzFk", "add", f);
        });
        // The engine's best way to the same result: the year's guard claimed, the line
        // inserted and its change recorded, by statements prepared once, in one transaction.
        const std::string insert =
            "insert into B_CYFKB (DM,LB5,LB6,LB7,KM1,KM2,LB9,DW1,DW2,XZYFK,XZFK,QMYE,SFJE,BZ) "
            "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        const std::string guard = "update B_NDSD set CLAIMS=CLAIMS+1 where SLOT=?";
        const std::string record =
            "insert into B_CZRZ (ID,CZSJ,CZYH,CZGZZ,CZLX,CZDM,CZQ,CZH) values (?,current_timestamp,"
            "?,?,?,?,?,?)";
        // The year guard row to claim, computed for the entry's year just as the insert's year is.
        const std::string slot = std::to_string(yearGuardSlot(f["LB5"]));
        auto line = [&](const std::string& key, const std::string& remark) {
            // Values follow the insert's columns: DW1 is empty, and QMYE 900.50 is 1200.50 new
            // payable minus 300 paid, with SFJE matching the 300 paid.
            return TextList{key, f["LB5"], "05",      f["LB7"], "应付",   f["KM2"], f["LB9"],
                            "",  f["DW2"], "1200.50", "300",    "900.50", "300",    remark};
        };
        auto recordOf = [&](const std::string& action, const std::string& key) {
            return TextList{std::to_string(n),
                            "qz",
                            "bench",
                            action,
                            key,
                            "",
                            "LB5=" + f["LB5"] + "; LB6=05; LB7=" + f["LB7"] + "; KM1=应付; LB9=" +
                                f["LB9"] + "; XZYFK=1200.50; XZFK=300.00; QMYE=900.50"};
        };
        // The guard, insert and record statements are prepared once. Each run passes one parameter
        // list per statement, in the same order.
        EngineClock::PreparedWrites adding(engine_, {guard, insert, record});
        double engine = medianSeconds(o_.runs, [&] {
            const std::string key = "DM-e" + std::to_string(n++);
            adding.run({{slot}, line(key, "engine add"), recordOf("ADD", key)});
        });
        printRow("add (one line)", program, engine);

        // One program add supplies a real key, taken from the page's written DM, for the update
        // and search that follow.
        call("QzFk", "add", f);
        std::string key = page_.written["DM"];
        f["DM"] = key;
        program = medianSeconds(o_.runs, [&] {
            f["BZ"] = "bench update " + std::to_string(n++);
            call("QzFk", "update", f);
        });
        // The same for an update: the line the key names deleted unless audited, and again.
        EngineClock::PreparedWrites updating(
            engine_,
            {guard, "delete from B_CYFKB where dm=? and coalesce(sh,'?')='?'", insert, record});
        std::string engineKey = "DM-u" + std::to_string(n++);
        // The engine's update needs a line of its own to delete and reinsert, so one is added
        // before the timing.
        adding.run({{slot}, line(engineKey, "engine update"), recordOf("ADD", engineKey)});
        engine = medianSeconds(o_.runs, [&] {
            updating.run({{slot},
                          {engineKey},
                          line(engineKey, "engine update"),
                          recordOf("UPDATE", engineKey)});
        });
        printRow("update (one line)", program, engine);
        // f now carries DM, so the update rounds in changeRecordCost rewrite this same line.
        changeRecordCost(f, n);

        FieldMap s{{"LIST", key}};
        program = medianSeconds(o_.runs, [&] { call("QzFk", "search", s); });
        EngineClock::PreparedQuery byKey(engine_,
                                         "select lb5,lb6,lb7,km2,lb9,lb8,dw2,lb1,lb2,lb3,lb4,HTJE,"
                                         "JSJE,XZYFK,XZFK,FKRQ,FKZL,BZ,DM from B_CYFKB where dm=?");
        engine = medianSeconds(o_.runs, [&] { byKey.run({key}); });
        printRow("search (one line by key)", program, engine);
    }

    void queries() {
        FieldMap f{{"LB5", g_.years[1]}, {"KM1", "应付"}, {"LB7", g_.books[0]}};
        int runs = o_.runs;
        // The select route writes its SQL to the page. The engine then runs that same SQL, so the
        // ratio isolates what the program adds beyond the query itself.
        double program = medianSeconds(runs, [&] { callCaptured("QzFk", "select", f); });
        std::string sql = page_.written["SQL"];
        double engine = medianSeconds(runs, [&] { engine_.runQueries({sql}); });
        printRow("select (year, book, side: every line)", program, engine);

        // HZTJ and HZTJ2 choose the grouping of the sum route: counterparty, then month.
        f["HZTJ"] = "LB9";
        f["HZTJ2"] = "LB6";
        program = medianSeconds(runs, [&] { callCaptured("QzFk", "sum", f); });
        sql = page_.written["SQL"];
        engine = medianSeconds(runs, [&] { engine_.runQueries({sql}); });
        printRow("sum (grouped by counterparty and month)", program, engine);
    }

    void statement() {
        FieldMap f{{"LB5", g_.years[1]}, {"LB6", "06"}, {"LB7", g_.books[0]}, {"KM1", "应付"}};
        // Set before rpA and left set for the rest of the process.
        setenv("QZ_SPREADSHEET", "true", 1);
        int runs = o_.runs;
        double program = medianSeconds(runs, [&] { call("ReportQZ", "rpA", f); });
        std::string w = " where lb5=" + sqlQuote(f["LB5"]) + " and lb7=" + sqlQuote(f["LB7"]) +
                        " and km1='应付'";
        // One grouped pass: month '00' gives the opening balance, months above '00' up to '06' the
        // year to date, and exactly '06' the month's own figures.
        std::string one =
            "select lb9,sum(case when lb6<='06' then htje end),sum(case when lb6<='06' then "
            "jsje end),sum(case when lb6='00' then snye end),sum(case when lb6>'00' and "
            "lb6<='06' then xzyfk end),sum(case when lb6='06' then xzyfk end),sum(case when "
            "lb6>'00' and lb6<='06' then xzfk end),sum(case when lb6='06' then xzfk end),"
            "sum(case when lb6<='06' then qmye end),sum(case when lb6<='06' then sfje end) "
            "from B_CYFKB" +
            w + " group by lb9";
        double engine = medianSeconds(runs, [&] { engine_.runQueries({one}); });
        printRow("rpA (month 06, all counterparties)", program, engine);
    }

    // The overview of a year and book, and the ageing of one side as of month 12; the
    // engine's best is one sorted grouping of the lines by month, counterparty and side.
    void reports() {
        FieldMap f{{"LB5", g_.years[1]}, {"LB7", g_.books[0]}};
        const std::string lines =
            " from B_CYFKB where lb5=" + sqlQuote(f["LB5"]) + " and lb7=" + sqlQuote(f["LB7"]);
        double program = medianSeconds(o_.runs, [&] { call("ReportQZ", "overview", f); });
        double engine = medianSeconds(o_.runs, [&] {
            engine_.runQueries({"select km1,lb9,lb6,sum(qmye),sum(xzyfk),sum(xzfk)" + lines +
                                " and lb6<='12' group by lb6,lb9,km1"});
        });
        printRow("overview (year and book, both sides)", program, engine);

        f["LB6"] = "12";
        f["KM1"] = "应付";
        program = medianSeconds(o_.runs, [&] { call("ReportQZ", "aging", f); });
        engine = medianSeconds(o_.runs, [&] {
            engine_.runQueries({"select km1,lb9,lb6,sum(qmye),sum(xzyfk),sum(xzfk)" + lines +
                                " and km1='应付' and lb6<='12' group by lb6,lb9,km1"});
        });
        printRow("aging (one side as of month 12)", program, engine);
    }

    void carryForward() {
        // Carries the second-to-last generated year into the last one, so the ledger needs at
        // least two years.
        FieldMap f{{"LB5", g_.years.back()}};
        std::string p = g_.years[g_.years.size() - 2];
        std::string g = "LB7,KM1,KM2,DW1,DW2,LB8,LB9,LB1,LB2,LB3,LB4";
        // Counting the groups first reads the year once, so that both sides find it read
        // (the side that ran first paid for the disk alone before).
        std::string groups = session_.queryValue(
            "select count(*) from (select 1 g from B_CYFKB where LB5=" + sqlQuote(p) +
            " group by " + g + " having sum(qmye)<>0)");
        // A carry forward writes lines, so each side runs once rather than o_.runs times.
        double program = medianSeconds(1, [&] { call("QzFk", "kn", f); });
        // The engine's best: one grouped insert, keys from the program's sequence.
        double engine = medianSeconds(1, [&] {
            engine_.execute(
                "insert into B_CYFKB (DM,LB5,LB6," + g + ",HTJE,JSJE,QMYE,XZYFK) select " +
                nextLineKeySql() + ",'9999','00',t.* from (select " + g +
                ",sum(htje) h,sum(jsje) j,sum(qmye) q,sum(qmye) x from B_CYFKB where LB5=" +
                sqlQuote(p) + " group by " + g + " having sum(qmye)<>0) t");
        });
        // Only the engine's lines are removed; the lines the program carried stay in the ledger.
        session_.executeSql("delete from B_CYFKB where lb5='9999'");
        printRow("kn (carry " + p + " into " + f["LB5"] + ", " + groups + " groups)", program,
                 engine);
    }

    void import() {
        std::string good = o_.folder + "/import.xml", bad = o_.folder + "/import-bad.xml";
        std::string year = g_.years[2];
        writeImportWorkbook(good, g_, std::atoi(year.c_str()), 10000);
        writeImportWorkbook(bad, g_, std::atoi(year.c_str()), 10000);
        // The bad copy differs only in the month of its last row, set to 13. The validation run
        // therefore reads every row before refusing the file, and its time stands for validation
        // alone.
        markLastRowInvalid(bad);
        // Three runs of each, the program's and the engine's writing in turn, so that
        // neither alone meets the engine's cleaning up of the rows removed between runs.
        const int runs = 3;
        double validation = medianSeconds(runs, [&] {
            callCaptured("QzFk", "insertPL", {{"EFile_Path", bad}});
        });
        std::vector<double> wholeRuns, engineRuns;
        bool stored = true;
        ResultTable rows;
        for (int run = 0; run < runs; ++run) {
            wholeRuns.push_back(secondsOf([&] {
                callCaptured("QzFk", "insertPL", {{"EFile_Path", good}});
            }));
            // The writing row is marked FAILED unless every run's main output reports success.
            stored = stored && page_.written["main"].find("数据增加成功") != std::string::npos;
            rows = session_.queryTable(
                "select DM,LB5,LB6,LB7,KM1,KM2,LB9,LB8,DW1,DW2,LB1,LB2,LB3,LB4,HTJE,JSJE,XZYFK,"
                "XZFK,QMYE,SFJE,BZ from B_CYFKB where BZ='导入'",
                "");
            // The first row of the table is dropped; only the rest are inserted by the engine.
            rows.erase(rows.begin());
            session_.executeSql("delete from B_CYFKB where BZ='导入'");
            // An E prefix sets the engine's keys apart from the keys the program issues.
            for (auto& r : rows) r[0] = "E" + r[0];
            engineRuns.push_back(secondsOf([&] {
                engine_.insertRows(
                    "insert into B_CYFKB (DM,LB5,LB6,LB7,KM1,KM2,LB9,LB8,DW1,DW2,LB1,"
                    "LB2,LB3,LB4,HTJE,JSJE,XZYFK,XZFK,QMYE,SFJE,BZ) values "
                    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    rows);
            }));
            session_.executeSql("delete from B_CYFKB where BZ='导入'");
        }
        const double whole = median(wholeRuns), engine = median(engineRuns);
        printRow("insertPL validation (10,000 rows)", validation, engine);
        // The writing time is a whole run minus the median validation time. This assumes a
        // successful import does the same validation first.
        printRow(std::string("insertPL writing (10,000 rows") + (stored ? ")" : ", FAILED)"),
                 whole - validation, engine);
    }

    void backupRestore() {
        // The program's backup bean takes the file name as its parameter. The engine side uses the
        // service API with garbage collection skipped and writes into the db subfolder made in
        // main.
        double program = medianSeconds(1, [&] { call("SQLTools", "backup", {}, "qz_bak1.fdb"); });
        double engine = medianSeconds(1, [&] {
            auto service = FBAL::ServiceFactory("", kDatabaseUser, kDatabasePassword);
            service->Connect();
            service->Backup(session_.databasePath(), o_.folder + "/db/engine.fbk",
                            FBAL::brVerbose | FBAL::brNoGarbageCollect);
            service->Wait();
            service->Disconnect();
        });
        printRow("backup", program, engine);
        program = medianSeconds(1, [&] { call("SQLTools", "Restore", {}, "qz_bak1.fdb"); });
        engine = medianSeconds(1, [&] {
            auto service = FBAL::ServiceFactory("", kDatabaseUser, kDatabasePassword);
            service->Connect();
            // The engine restores into its own engine.fdb with replace, leaving the program's
            // database untouched.
            service->Restore(o_.folder + "/db/engine.fbk", o_.folder + "/db/engine.fdb", 0,
                             FBAL::brReplace);
            service->Wait();
            service->Disconnect();
        });
        printRow("Restore", program, engine);
    }

  private:
    // Reads the whole file and finds the last <Row>. It then steps past the first </Cell> (7
    // characters long) to the second cell and replaces that cell's Data content with 13. For
    // example, <Cell><Data>05</Data> becomes <Cell><Data>13</Data>. This relies on the generated
    // workbook's layout.
    static void markLastRowInvalid(const std::string& path) {
        std::string text;
        {
            FILE* f = std::fopen(path.c_str(), "rb");
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            std::fclose(f);
        }
        auto at = text.rfind("<Row>");
        auto month = text.find("</Cell>", at) + 7;  // second cell: the month
        auto dataStart = text.find('>', text.find("<Data", month)) + 1;
        auto dataEnd = text.find("</Data>", dataStart);
        text.replace(dataStart, dataEnd - dataStart, "13");
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // References that must outlive the Bench; main builds it inside a block where o and g stay
    // alive.
    const Options& o_;
    const GeneratedLedger& g_;
    // Member order matters: session_ is initialised before dispatcher_ and engine_, which use it.
    SQLTools session_;
    BeanDispatcher dispatcher_;
    EngineClock engine_;
    FixedPage page_;
};

}  // namespace

// The opening lines carried into `year` beside the engine's own grouping of the year
// before, as one line of JSON: groups with a balance and opening lines, their totals, and
// the counterparties whose closing and opening balances differ.
int printCarryCheck(const std::string& folder, const std::string& year) {
    SQLTools session(folder);
    // The year before, quoted for SQL: "2016" gives '2015'. A non-numeric year gives '-1'.
    const std::string previous = sqlQuote(std::to_string(std::atoi(year.c_str()) - 1));
    const std::string grouping = "LB5,LB7,KM1,KM2,DW1,DW2,LB8,LB9,LB1,LB2,LB3,LB4";
    // Groups of the previous year with a non-zero balance, grouped by every column the carry
    // keeps.
    const std::string groups = "select sum(qmye) q from B_CYFKB where LB5=" + previous +
                               " group by " + grouping + " having sum(qmye)<>0";
    const std::string opening = " from B_CYFKB where LB5=" + sqlQuote(year) + " and LB6='00'";
    // The full join also counts counterparties present on only one side, whose missing sum counts
    // as 0.
    const std::string perCounterparty =
        "select count(*) from (select LB9,sum(qmye) s from B_CYFKB where LB5=" + previous +
        " group by LB9) p full join (select LB9,sum(qmye) s" + opening +
        " group by LB9) n on p.LB9=n.LB9 where coalesce(p.s,0)<>coalesce(n.s,0)";
    std::printf(
        "{\"groups\": %s, \"groupTotal\": \"%s\", \"opening\": %s, \"openingTotal\": \"%s\", "
        "\"differingCounterparties\": %s}\n",
        session.queryValue("select count(*) from (" + groups + ")").c_str(),
        session.queryValue("select coalesce(sum(q),0) from (" + groups + ")").c_str(),
        session.queryValue("select count(*)" + opening).c_str(),
        session.queryValue("select coalesce(sum(qmye),0)" + opening).c_str(),
        session.queryValue(perCounterparty).c_str());
    return 0;
}

int main(int argc, char** argv) {
    Options o = parseOptions(argc, argv);
    // The carry check only reads, so --folder should name a folder holding an existing ledger.
    if (!o.carryCheck.empty()) return printCarryCheck(o.folder, o.carryCheck);
    std::fprintf(stderr, "Generating %ld lines in %s ...\n", o.shape.lines, o.folder.c_str());
    double generated = 0;
    GeneratedLedger g;
    generated = secondsOf([&] { g = generateLedger(o.folder, o.shape); });
    std::fprintf(stderr, "Generated in %.0f s\n", generated);
    if (o.generateOnly) return 0;
    // Holds the engine's backup and restore files.
    fs::create_directories(o.folder + "/db");
    if (o.only == "server") return runServerBench(o.folder, g, o.serverSettings) ? 0 : 1;
    // The widths match printRow: 44 plus two spaces gives 46 dashes, 13 plus two gives 15 and 6
    // plus two gives 8.
    std::printf("| %-44s | %13s | %13s | %6s |\n", "work", "program", "engine", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(15, '-').c_str(),
                std::string(15, '-').c_str(), std::string(8, '-').c_str());
    {
        Bench bench(o, g);
        // --only matches the first route each group measures. For example, "getSum" runs
        // runningSums with getList, while "update" matches nothing.
        auto wanted = [&](const char* name) { return o.only.empty() || o.only == name; };
        if (wanted("getSum")) bench.runningSums();
        if (wanted("add")) bench.entry();
        if (wanted("select")) bench.queries();
        if (wanted("rpA")) bench.statement();
        if (wanted("overview")) bench.reports();
        if (wanted("kn")) bench.carryForward();
        if (wanted("insertPL")) bench.import();
        if (wanted("backup")) bench.backupRestore();
    }
    // The server bench runs here only on a full run; --only server returned earlier.
    if (o.server && o.only.empty() && !runServerBench(o.folder, g, o.serverSettings)) return 1;
    if (!o.qz.empty() && o.only.empty()) {
        // The bridge round trip is repeated runs×20 times, for example 100 calls for the default 5
        // runs.
        BridgeTiming t = measureBridgeRoundTrip(o.qz, o.folder, o.runs * 20);
        std::printf("| %-44s | %10.1f ms | %10.3f ms | %6s |\n",
                    "bridge round trip (a call that does nothing)", t.roundTrip * 1000,
                    t.directCall * 1000, "-");
    }
    return 0;
}
