/*
 * Draws the statement as an A4 PDF with cairo and pango, converting every GBK text to UTF-8 before
 * pango lays it out. layOut runs first and measures the heading and every row with the same
 * functions the drawing uses. From that it assigns each row to a page and decides whether the
 * closing block needs a page of its own, so the total page count is known before the first page
 * number is drawn. writeStatementPdf then draws page by page, repeating the shaded table header
 * after each break.
 */
#include "report/statement_pdf.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/gbk.h"
#include "report/statement_of_account.h"

namespace {

// All lengths are in PDF points.
constexpr double kPageWidth = 595.28;  // A4 in points
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 42;
constexpr double kPadding = 3;
constexpr double kFooter = 30;          // page number below the printable area
constexpr double kClosingHeight = 120;  // closing balance and confirmation at the foot

struct Column {
    const char* caption;  // GBK; empty for the side's own captions
    double width;
    bool right;
};
// The widths add up to 511.28, which is the page width less both margins, so the table spans the
// printable width. Columns 3 and 4 take their captions from the side.
const Column kColumns[] = {{"日期", 68, false}, {"项目", 90, false}, {"摘要", 137, false},
                           {"", 75, true},      {"", 70, true},      {"余额", 71.28, true}};

using Cells = std::vector<std::string>;  // UTF-8 texts of one row

// Owns the surface, the context and one layout. Every text call reconfigures that shared layout,
// so no setting carries over from one text to the next. The destructor releases them in reverse
// order of creation.
class PdfPages {
  public:
    explicit PdfPages(const std::string& path)
        : surface_(cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight)),
          cr_(cairo_create(surface_)),
          layout_(pango_cairo_create_layout(cr_)) {
        cairo_set_line_width(cr_, 0.5);
    }
    ~PdfPages() {
        g_object_unref(layout_);
        cairo_destroy(cr_);
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
    // After finish this also reflects errors in writing the file.
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    bool finish() {
        cairo_surface_finish(surface_);
        return ok();
    }

    // Height of `text` set in `width` (wrapped by characters) at `size` points.
    double textHeight(const std::string& text, double width, double size) {
        // Only lays the text out; nothing is drawn, and the text is measured left-aligned in
        // regular weight.
        setText(text, width, size, false, false);
        int w = 0, h = 0;
        pango_layout_get_size(layout_, &w, &h);
        // Pango sizes are in Pango units, so dividing by PANGO_SCALE gives points.
        return static_cast<double>(h) / PANGO_SCALE;
    }
    // Draws `text` and answers its height.
    double text(const std::string& text, double x, double y, double width, double size,
                bool right = false, bool bold = false) {
        setText(text, width, size, right, bold);
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, layout_);
        int w = 0, h = 0;
        pango_layout_get_size(layout_, &w, &h);
        return static_cast<double>(h) / PANGO_SCALE;
    }
    void box(double x, double y, double width, double height, bool shaded) {
        cairo_rectangle(cr_, x, y, width, height);
        if (shaded) {
            cairo_set_source_rgb(cr_, 0.93, 0.95, 0.97);
            cairo_fill_preserve(cr_);
        }
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_stroke(cr_);
    }
    void line(double x1, double y, double x2) {
        cairo_move_to(cr_, x1, y);
        cairo_line_to(cr_, x2, y);
        cairo_stroke(cr_);
    }
    void newPage() { cairo_show_page(cr_); }

  private:
    void setText(const std::string& text, double width, double size, bool right, bool bold) {
        // The font description is built on each call and freed once the layout has taken it.
        PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei");
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout_, font);
        pango_font_description_free(font);
        pango_layout_set_width(layout_, static_cast<int>(width * PANGO_SCALE));
        // Wraps at words and falls back to characters, so long Chinese texts without blanks still
        // wrap within the column.
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout_, right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        pango_layout_set_text(layout_, text.c_str(), -1);
        // Sets the source to black so the text is drawn in black, whatever colour was set before.
        cairo_set_source_rgb(cr_, 0, 0, 0);
    }

    cairo_surface_t* surface_;
    cairo_t* cr_;
    PangoLayout* layout_;
};

constexpr double kTableSize = 9;

// The opening row comes first and the totals row last, with their labels in the remark column.
std::vector<Cells> tableRows(const Statement& st) {
    auto u = [](const std::string& gbk) { return gbkToUtf8(gbk); };
    std::vector<Cells> rows;
    rows.push_back({"", "", u("期初余额"), "", "", u(balanceText(st.opening))});
    for (const auto& l : st.lines)
        rows.push_back({u(l.date), u(l.project), u(l.remark), u(amountText(l.due)),
                        u(amountText(l.paid)), u(balanceText(l.balance))});
    rows.push_back({"", "", u("本期合计"), u(amountText(st.totalDue)), u(amountText(st.totalPaid)),
                    u(balanceText(st.closing))});
    return rows;
}

Cells headerCells(const Statement& st) {
    Cells cells;
    for (const auto& column : kColumns) cells.push_back(gbkToUtf8(column.caption));
    // Indices 3 and 4 are the two columns whose captions in kColumns are empty.
    cells[3] = gbkToUtf8(dueCaption(st));
    cells[4] = gbkToUtf8(paidCaption(st));
    return cells;
}

// The tallest cell decides the row height. A cell 11 points tall gives a row of 11 + 2 × 3 = 17
// points.
double rowHeight(PdfPages& pdf, const Cells& cells) {
    double height = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        height = std::max(height,
                          pdf.textHeight(cells[i], kColumns[i].width - 2 * kPadding, kTableSize));
    return height + 2 * kPadding;
}

// Every cell is boxed. Header cells are shaded, bold and left-aligned; body cells follow their
// column's alignment.
void drawRow(PdfPages& pdf, const Cells& cells, double y, double height, bool header) {
    double x = kMargin;
    for (size_t i = 0; i < cells.size(); ++i) {
        pdf.box(x, y, kColumns[i].width, height, header);
        pdf.text(cells[i], x + kPadding, y + kPadding, kColumns[i].width - 2 * kPadding, kTableSize,
                 kColumns[i].right && !header, header);
        x += kColumns[i].width;
    }
}

// Draws `text` when `draw`, else only measures it; answers its height.
double put(PdfPages& pdf, bool draw, const std::string& gbk, double y, double size,
           bool bold = false) {
    const double width = kPageWidth - 2 * kMargin;
    const std::string text = gbkToUtf8(gbk);
    return draw ? pdf.text(text, kMargin, y, width, size, false, bold)
                : pdf.textHeight(text, width, size);
}

// The heading of the first page from `y`; answers the y below it.
double heading(PdfPages& pdf, const Statement& st, double y, bool draw) {
    // The company line is left out when empty; the gaps below the texts are 4 and 8 points.
    if (!st.company.empty()) y += put(pdf, draw, st.company, y, 12) + 4;
    y += put(pdf, draw, "往来对账单", y, 18, true) + 8;
    const std::string facts = "对方单位：" + st.counterparty + "    期间：" + periodText(st) +
                              "    账套：" + st.book + "    科目：" + st.side;
    return y + put(pdf, draw, facts, y, 10) + 8;
}

// Answers the y below the closing balance, where the confirmation lines start.
double drawClosing(PdfPages& pdf, const Statement& st, double y) {
    return y + 10 + put(pdf, true, "期末余额：" + balanceText(st.closing), y + 10, 11, true);
}

// Two signature blocks side by side, each half the printable width, about 60 points below `y`.
// kClosingHeight reserves room for them together with the closing balance.
void drawConfirmation(PdfPages& pdf, double y) {
    const double half = (kPageWidth - 2 * kMargin) / 2;
    y += 24;
    pdf.text(gbkToUtf8("本单位确认人（盖章）："), kMargin, y, half, 10);
    pdf.text(gbkToUtf8("对方单位确认人（盖章）："), kMargin + half, y, half, 10);
    y += 36;
    pdf.text(gbkToUtf8("日期：      年    月    日"), kMargin, y, half, 10);
    pdf.text(gbkToUtf8("日期：      年    月    日"), kMargin + half, y, half, 10);
}

void drawPageNumber(PdfPages& pdf, int page, int pages) {
    const std::string text =
        "第 " + std::to_string(page) + " 页 / 共 " + std::to_string(pages) + " 页";
    // Right-aligned in the footer band at y = 841.89 − 42 + 8 = 807.89.
    pdf.text(gbkToUtf8(text), kMargin, kPageHeight - kMargin + 8, kPageWidth - 2 * kMargin, 8,
             true);
}

// Page of each row: a row goes to the next page when it would cross the foot; the
// closing balance and the confirmation follow the last row on its page when they fit,
// else they take a page of their own.
struct Layout {
    // heights and pageOf hold one entry per table row, in the order of the rows.
    std::vector<double> heights;
    std::vector<int> pageOf;
    int pages = 1;
    bool confirmationOnNewPage = false;
};

Layout layOut(PdfPages& pdf, const Statement& st, const std::vector<Cells>& rows,
              double headerHeight) {
    Layout layout;
    // The bottom is 841.89 − 42 − 30 = 769.89.
    const double bottom = kPageHeight - kMargin - kFooter;
    // Only the first page has the heading above the header; later pages start with the header at
    // the margin.
    double y = heading(pdf, st, kMargin, false) + headerHeight;
    int page = 1;
    for (const auto& row : rows) {
        double h = rowHeight(pdf, row);
        // A row that would cross the bottom moves whole to the next page, and is never split.
        if (y + h > bottom) {
            ++page;
            y = kMargin + headerHeight;
        }
        layout.heights.push_back(h);
        layout.pageOf.push_back(page);
        y += h;
    }
    // If the last row ends at y = 700, then 700 + 120 = 820 exceeds 769.89, so the closing block
    // gets its own page and the count grows by one.
    layout.confirmationOnNewPage = y + kClosingHeight > bottom;
    layout.pages = page + (layout.confirmationOnNewPage ? 1 : 0);
    return layout;
}

}  // namespace

bool writeStatementPdf(const Statement& st, const std::string& pathUtf8) {
    PdfPages pdf(pathUtf8);
    // A PDF surface that cannot be created for the path shows here as a failed status.
    if (!pdf.ok()) return false;
    const std::vector<Cells> rows = tableRows(st);
    const Cells header = headerCells(st);
    const double headerHeight = rowHeight(pdf, header);
    const Layout layout = layOut(pdf, st, rows, headerHeight);

    // Repeats the heading with the same arguments as layOut did, so y matches the measured layout.
    double y = heading(pdf, st, kMargin, true);
    drawRow(pdf, header, y, headerHeight, true);
    y += headerHeight;
    int page = 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The finished page gets its number before cairo_show_page moves drawing to the next page.
        if (layout.pageOf[i] != page) {
            drawPageNumber(pdf, page, layout.pages);
            pdf.newPage();
            page = layout.pageOf[i];
            y = kMargin;
            drawRow(pdf, header, y, headerHeight, true);
            y += headerHeight;
        }
        drawRow(pdf, rows[i], y, layout.heights[i], false);
        y += layout.heights[i];
    }
    // Numbers the last table page before the closing block moves to a page of its own.
    if (layout.confirmationOnNewPage) {
        drawPageNumber(pdf, page, layout.pages);
        pdf.newPage();
        ++page;
        y = kMargin;
    }
    drawConfirmation(pdf, drawClosing(pdf, st, y));
    drawPageNumber(pdf, page, layout.pages);
    // Finishing writes the file; its status answers whether writing worked.
    return pdf.finish();
}

std::string statementFileName(const Statement& st) {
    // A year of 2014 and last month "05" give "对账单_<counterparty>_201401-05".
    std::string name =
        gbkToUtf8("对账单_" + st.counterparty + "_" + st.year + "01-" + st.lastMonth);
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Only ASCII control bytes and the listed punctuation are replaced. The bytes of multibyte
        // UTF-8 characters are all 0x80 or above and stay untouched.
        if (u < 0x20 || u == 0x7F || std::string("/\\:*?\"<>|").find(c) != std::string::npos)
            c = '_';
    }
    return name + ".pdf";
}
