/*
 * Fills a folder with a reproducible test ledger and writes an import workbook that matches it.
 * generateLedger draws the year, book, counterparty and project names from a fixed seed. Only when
 * the database file does not exist yet does it create the file, fill the lists and the km and dw
 * trees through an SQLTools session, and stream the ledger lines through LineWriter's single
 * prepared insert. writeImportWorkbook builds its spreadsheet XML rows from the names that
 * generateLedger returns.
 */
#include "tools/bench/ledger_generator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "beans/xml_tree.h"
#include "db/credentials.h"
#include "db/delivered_database.h"
#include "db/fbal.h"
#include "db/gbk.h"
#include "db/md5.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "tools/bench/company_names.h"

namespace {

// A uniform amount rounded to two decimals by printf, e.g. 1234.5678 becomes "1234.57".
std::string amountText(std::mt19937& random, double low, double high) {
    std::uniform_real_distribution<double> value(low, high);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value(random));
    return buffer;
}

void runBatch(SQLTools& session, TextList statements, const char* what) {
    if (!session.executeBatch(std::move(statements)))
        throw std::runtime_error(std::string("could not fill ") + what);
}

// List n is table b_lb followed by n. For example, n = 5 gives one "insert into b_lb5 values(...)"
// per value, all sent as one batch.
void fillList(SQLTools& session, int n, const TextList& values) {
    TextList statements;
    for (const auto& v : values)
        statements.push_back("insert into b_lb" + std::to_string(n) + " values(" + sqlQuote(v) +
                             ")");
    runBatch(session, std::move(statements), "a list");
}

void addTreeNodes(SQLTools& session, const char* tree, const std::string& parentKey,
                  const TextList& names) {
    for (const auto& name : names) {
        XmlTree t(session, tree);
        t.add(FieldMap{{"GCXM", parentKey}, {"GCXM2", name}});
    }
}

// Keeps its own connection and one open transaction across all writes, so the 22-placeholder
// insert is prepared only once for every line.
struct LineWriter {
    FBAL::Database db;
    FBAL::Transaction tr;
    FBAL::Statement st;

    explicit LineWriter(const std::string& file)
        : db(FBAL::DatabaseFactory("", file, kDatabaseUser, kDatabasePassword)) {
        db->Connect();
        tr = FBAL::TransactionFactory(db);
        tr->Start();
        st = FBAL::StatementFactory(db, tr);
        st->Prepare(
            "insert into B_CYFKB (DM,LB5,LB6,LB7,KM1,KM2,LB9,LB8,DW1,DW2,LB1,LB2,HTJE,JSJE,"
            "SNYE,XZYFK,XZFK,QMYE,SFJE,FKZL,FKRQ,BZ) values "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    }
    void write(const TextList& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].empty())
                st->SetNull(int(i) + 1);
            else
                st->Set(int(i) + 1, values[i]);
        }
        st->Execute();
    }
    void commitRetain() { tr->CommitRetain(); }
    void finish() {
        tr->Commit();
        st.clear();
        tr.clear();
        db->Disconnect();
    }
};

}  // namespace

GeneratedLedger generateLedger(const std::string& folder, const LedgerShape& shape) {
    // A fixed seed means the same shape always yields the same names and lines.
    std::mt19937 random(20141231);
    GeneratedLedger g;

    // years + 1 year texts are listed, but pickYear draws only from the first years of them, so
    // the last year gets no lines.
    for (int y = 0; y < shape.years + 1; ++y)
        g.years.push_back(std::to_string(shape.firstYear + y));
    for (int b = 1; b <= shape.books; ++b) g.books.push_back("账套" + std::to_string(b));
    g.counterparties = companyNames(random, shape.counterparties);
    g.projects = projectNames(random, shape.projects);
    g.payableAccounts = {"工程款", "材料款", "设备款", "劳务款", "租赁款"};
    g.receivableAccounts = {"销售款", "服务款", "租金收入"};
    g.units = {"一分公司", "二分公司", "三分公司", "机关"};

    // The names are drawn before this check, so a reused database gets the same lists it was
    // filled with, provided the shape is the same.
    const bool reuse = std::filesystem::exists(folder + "/qz.fdb");
    if (reuse) {
        std::fprintf(stderr, "  reusing the ledger already in %s\n", folder.c_str());
        return g;
    }
    createDeliveredDatabase(folder + "/qz.fdb");
    SQLTools session(folder);
    session.executeSql("delete from b_lb5");
    session.executeSql("delete from b_lb7");
    fillList(session, 5, g.years);
    fillList(session, 7, g.books);
    fillList(session, 8, g.projects);
    fillList(session, 9, g.counterparties);
    fillList(session, 1, {"甲类", "乙类", "丙类"});
    fillList(session, 2, {"一般", "重要"});

    addTreeNodes(session, "km", treeNodeKey("1.应付|", 1), g.payableAccounts);
    addTreeNodes(session, "km", treeNodeKey("1.应收|", 1), g.receivableAccounts);
    // The first level-1 text of the dw tree becomes the parent of the generated units and the DW1
    // value of every line. at(0) throws if that level is empty.
    std::string unitParent = XmlTree(session, "dw").levelTexts("1").at(0);
    addTreeNodes(session, "dw", treeNodeKey("1." + unitParent + "|", 1), g.units);

    LineWriter writer(session.databasePath());
    // Month 0 marks an opening line, which carries only the opening amount. Months 1 to 12 carry a
    // new payable amount and a payment instead.
    std::uniform_int_distribution<int> pickYear(0, shape.years - 1), pickMonth(0, 12),
        pickBook(0, shape.books - 1), pickSide(0, 1), pickDay(1, 28), pickCategory(0, 2);
    std::uniform_int_distribution<size_t> pickCounterparty(0, g.counterparties.size() - 1),
        pickProject(0, g.projects.size() - 1), pickUnit(0, g.units.size() - 1), pickAccount(0, 7);
    for (long i = 0; i < shape.lines; ++i) {
        int month = pickMonth(random);
        bool payable = pickSide(random) == 0;
        const TextList& accounts = payable ? g.payableAccounts : g.receivableAccounts;
        char monthText[3], date[16];
        std::snprintf(monthText, sizeof monthText, "%02d", month);
        std::string year = g.years[pickYear(random)];
        // An opening line is dated in month 1, e.g. year 2015 with month 0 gives 2015-01-DD. Days
        // stop at 28, so every date is valid.
        std::snprintf(date, sizeof date, "%s-%02d-%02d", year.c_str(), month == 0 ? 1 : month,
                      pickDay(random));
        std::string snye = month == 0 ? amountText(random, 0, 500000) : "";
        std::string xzyfk = month == 0 ? "" : amountText(random, 0, 200000);
        std::string xzfk = month == 0 ? "" : amountText(random, 0, 150000);
        // atof of an empty text gives 0. So an opening line of 1000.00 closes at 1000.00, and a
        // month line with 500.00 added and 200.00 paid closes at 300.00.
        double qmye = atof(snye.c_str()) + atof(xzyfk.c_str()) - atof(xzfk.c_str());
        char qmyeText[32];
        std::snprintf(qmyeText, sizeof qmyeText, "%.2f", qmye);
        writer.write({"DM-" + std::to_string(1000000000000000L + i),
                      year,
                      monthText,
                      g.books[pickBook(random)],
                      payable ? "应付" : "应收",
                      accounts[pickAccount(random) % accounts.size()],
                      g.counterparties[pickCounterparty(random)],
                      g.projects[pickProject(random)],
                      unitParent,
                      g.units[pickUnit(random)],
                      pickCategory(random) == 0 ? "甲类" : "乙类",
                      "一般",
                      amountText(random, 0, 1000000),
                      amountText(random, 0, 1000000),
                      snye,
                      xzyfk,
                      xzfk,
                      qmyeText,
                      xzfk,
                      "",
                      date,
                      "生成的行"});
        // Every 50000 lines the work is committed with the context retained, which keeps the
        // prepared insert usable, and the count is updated in place on stderr.
        if ((i + 1) % 50000 == 0) {
            writer.commitRetain();
            std::fprintf(stderr, "\r  %ld lines", i + 1);
        }
    }
    writer.finish();
    std::fprintf(stderr, "\r  %ld lines written\n", shape.lines);
    return g;
}

void writeImportWorkbook(const std::string& path, const GeneratedLedger& g, int year, int rows) {
    // Fixed seed 7 makes the workbook identical for the same ledger, year and row count.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pickMonth(1, 12);
    std::uniform_int_distribution<size_t> pickCounterparty(0, g.counterparties.size() - 1);
    std::ofstream out(path, std::ios::binary);
    auto cell = [&](const std::string& text) {
        // Cell text is converted from GBK to UTF-8 to match the encoding the XML header declares.
        out << "<Cell><Data ss:Type=\"String\">" << gbkToUtf8(text) << "</Data></Cell>";
    };
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
           "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
           "<Worksheet ss:Name=\"Sheet1\"><Table ss:ExpandedColumnCount=\"21\">";
    out << "<Row>";
    // A header row of 21 cells comes before the data, matching ExpandedColumnCount and the 21
    // values in each row.
    for (int c = 0; c < 21; ++c) cell("列" + std::to_string(c + 1));
    out << "</Row>";
    for (int r = 0; r < rows; ++r) {
        char month[3];
        std::snprintf(month, sizeof month, "%02d", pickMonth(random));
        out << "<Row>";
        TextList values = {std::to_string(year),
                           month,
                           g.books[0],
                           g.payableAccounts[0],
                           g.counterparties[pickCounterparty(random)],
                           g.projects[0],
                           g.units[0],
                           "甲类",
                           "一般",
                           "-",
                           "-",
                           amountText(random, 0, 1000),
                           amountText(random, 0, 1000),
                           "0",
                           amountText(random, 0, 1000),
                           amountText(random, 0, 1000),
                           "0",
                           "0",
                           "0",
                           std::to_string(year) + "-03-07T00:00:00.000",
                           "导入"};
        for (const auto& v : values) cell(v);
        out << "</Row>";
    }
    out << "</Table></Worksheet></Workbook>\n";
}
