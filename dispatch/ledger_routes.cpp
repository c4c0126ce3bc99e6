// The ledger bean's routes (QzFk): entry and list, audit lock and carry-forward, query,
// import. select, sum and insertPL take the fields captured when the page's form was
// posted, the others read the page they were called from; select and sum record the
// statement they built, which openExcel may then export.
#include "db/text_types.h"
#include "dispatch/dispatcher.h"
#include "dispatch/page_document.h"
#include "ledger/qzfk.h"

bool BeanDispatcher::ledgerRoute(const PageCall& call) {
    const std::string& method = call.method;
    QzFk ledger(session_, programFolder_);
    if (method == "insertPL" || method == "insertPL2") return ledgerImport(call, ledger);
    if (method == "select" || method == "sum" || method == "mx") return ledgerQuery(call, ledger);
    if (method == "kn" || method == "sh" || method == "resh") return ledgerPeriod(call, ledger);
    return ledgerEntry(call, ledger);
}

// The entry page: the line list, its running sums, and a line added, changed, found or
// deleted. getList2 lists by the criteria kept in the session, getList by the page's own
// (and keeps them).
bool BeanDispatcher::ledgerEntry(const PageCall& call, QzFk& ledger) {
    const std::string& method = call.method;
    PageDocument& document = call.document;
    const std::string& page = call.page;
    if (method == "getList" || method == "getList2") {
        if (method == "getList") {
            readPage(document, page);
            copyToSession();
        }
        const FieldMap& fields = method == "getList" ? fieldMap_ : sessionMap_;
        document.setElementHtml(page, "listDiv",
                                "<div id=listDiv>" + ledger.getList(fields) + "</div>");
        return false;
    }
    const bool known = method == "getSum" || method == "add" || method == "update" ||
                       method == "search" || method == "del";
    if (!known) return false;
    readPage(document, page);
    if (method == "getSum") {
        TextList sums = ledger.getSum(fieldMap_);
        if (sums.size() == 5) {
            static const char* const ids[] = {"SNYE", "YFK_LJ", "YFK_HJ", "FK_HJ", "QMYE_HJ"};
            for (std::size_t i = 0; i < 5; ++i) document.setInputValue(page, ids[i], sums[i]);
        }
        return false;
    }
    if (method == "add") {
        std::string key;
        bool ok = ledger.add(fieldMap_, key);
        document.setInputValue(page, "DM", key);
        document.setInputValue(page, "message", ledger.refusal());
        return ok;
    }
    if (method == "update") {
        const bool ok = ledger.update(fieldMap_);
        document.setInputValue(page, "message", ledger.refusal());
        return ok;
    }
    if (method == "search") {
        document.setInputValue(page, "message", ledger.search(fieldMap_));
        return false;
    }
    // Why a line was not deleted, for the page's failure message; empty on success.
    std::string refusal;
    const bool deleted = ledger.del(fieldMap_, refusal);
    document.setInputValue(page, "message", refusal);
    return deleted;
}

// kn carries a year forward, sh audits (locks) a month, resh unlocks it.
bool BeanDispatcher::ledgerPeriod(const PageCall& call, QzFk& ledger) {
    readPage(call.document, call.page);
    const bool ok = call.method == "kn"   ? ledger.kn(fieldMap_)
                    : call.method == "sh" ? ledger.sh(fieldMap_)
                                          : ledger.resh(fieldMap_);
    // Why it was refused when another user was in the way; the page shows it.
    call.document.setInputValue(call.page, "message", ledger.refusal());
    return ok;
}

// select and sum show the query page's result; mx is the detail of one month of a summary
// row: the month becomes the month criterion and the row's other criteria are dropped.
bool BeanDispatcher::ledgerQuery(const PageCall& call, QzFk& ledger) {
    PageDocument& document = call.document;
    const std::string& page = call.page;
    if (call.method == "mx") {
        readPage(document, page);
        fieldMap_["YF"] = fieldOf(fieldMap_, "LB6");
        for (const char* key : {"LB6", "LB1", "LB2", "LB3", "LB4", "DW1", "DW2", "KM2"})
            fieldMap_[key] = "";
        document.setElementHtml(page, "main", ledger.select(fieldMap_, &grids_));
        return false;
    }
    std::string html = call.method == "select" ? ledger.select(fieldMap_, &grids_)
                                               : ledger.sum(fieldMap_, &grids_);
    document.setElementHtml(page, "main", html);
    const std::string& statement = ledger.lastStatement();
    document.setInputValue(page, "SQL", statement);
    if (!statement.empty()) builtStatements_.insert(statement);
    return false;
}

// insertPL2 imports payees from the page's workbook; insertPL imports ledger lines from
// the workbook named by the fields captured when the import form was posted.
bool BeanDispatcher::ledgerImport(const PageCall& call, QzFk& ledger) {
    PageDocument& document = call.document;
    const std::string& page = call.page;
    if (call.method == "insertPL2") {
        readPage(document, page);
        std::string why;
        bool ok = ledger.insertPL2(fieldMap_, &why);
        document.setInputValue(page, "message", why);
        return ok;
    }
    document.setElementHtml(page, "main", "<div id=main>" + ledger.insertPL(fieldMap_) + "</div>");
    return false;
}
