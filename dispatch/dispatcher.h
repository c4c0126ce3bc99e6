#pragma once
// userBeans: routes a page call by bean and method to its handler and writes the output.
#include <set>
#include <string>

#include "db/text_types.h"
#include "report/paged_grids.h"

class PageDocument;
class QzFk;
class SQLTools;

class BeanDispatcher {
  public:
    BeanDispatcher(SQLTools& session, std::string programFolder);

    bool userBeans(PageDocument& document, const std::string& page, const std::string& bean,
                   const std::string& method, const std::string& param);
    // Form capture of a posted body (raw bytes): on "title=" the field map is re-read.
    void capturePostedForm(PageDocument& document, const std::string& postedBody);

    // Rows `from` .. `from + count - 1` of a paged grid the query pages were given; false
    // when that grid is no longer kept.
    bool gridRows(int grid, size_t from, size_t count, std::string& html);

    // Names of category list `list` for its typing box (LB::pick).
    TextList pickNames(const std::string& list, const std::string& typed, size_t most);

    FieldMap& fieldMap() { return fieldMap_; }
    FieldMap& sessionMap() { return sessionMap_; }

    // The field maps and the statements built so far: a dispatcher on another session (long
    // work beside the pages) starts from them.
    struct State {
        FieldMap fieldMap, sessionMap;
        std::set<std::string> builtStatements;
        std::string loggedInUser;
    };
    State state() const { return {fieldMap_, sessionMap_, builtStatements_, loggedInUser_}; }
    void adoptState(State state);

  private:
    // The user who logged in decides user management and names the records of changes.
    void adoptUser(const std::string& user);
    // ReportQZ czrz and czrzOption: the record of changes, for admin only.
    bool changeLog(PageDocument& document, const std::string& page, const std::string& method);
    // One page call as userBeans received it.
    struct PageCall {
        PageDocument& document;
        const std::string& page;
        const std::string& bean;
        const std::string& method;
        const std::string& param;
    };
    // A route per bean; each answers false to a method it does not know.
    bool loginRoute(const PageCall& call);
    bool categoryListRoute(const PageCall& call);  // LB
    bool fileRoute(const PageCall& call);          // SQLTools: workbooks, backup slots
    bool sessionRoute(const PageCall& call);
    bool ledgerRoute(const PageCall& call);  // QzFk, by way of the four below
    bool reportRoute(const PageCall& call);  // ReportQZ
    bool treeRoute(const PageCall& call);    // dw and km
    // QzFk routes by what the method does: entry and list, audit lock and carry-forward,
    // query, import (dispatch/ledger_routes.cpp).
    bool ledgerEntry(const PageCall& call, QzFk& ledger);
    bool ledgerPeriod(const PageCall& call, QzFk& ledger);
    bool ledgerQuery(const PageCall& call, QzFk& ledger);
    bool ledgerImport(const PageCall& call, QzFk& ledger);
    // The field map becomes the fields of `page`; copyToSession adds it to the session map.
    void readPage(PageDocument& document, const std::string& page);
    void copyToSession();

    // ReportQZ routes of the report pages (every method but rpA).
    bool reportPages(PageDocument& document, const std::string& page, const std::string& method);
    // ReportQZ dzd and dzdPdf: the statement of account into `main`, or its PDF.
    bool statementOfAccount(PageDocument& document, const std::string& page,
                            const std::string& method);

    SQLTools& session_;
    std::string programFolder_;
    FieldMap fieldMap_;
    FieldMap sessionMap_;
    std::string loggedInUser_;  // who passed the login check last; decides user management
    std::set<std::string> builtStatements_;  // statements openExcel may run
    PagedGrids grids_;                       // large results the pages show a block at a time
};
