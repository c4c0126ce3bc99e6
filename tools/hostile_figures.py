#!/usr/bin/env python3
"""Figures of the program under hostile and huge input, measured on this machine.

- import of a generated 200,000-row workbook: time, peak memory against 3 x file size + 200 MB,
  memory left after the import;
- the shared-string bomb (tests/fixtures/bomb.xlsx): time to the refusal, peak memory;
- page requests while 50 slow connections trickle a header: the slowest and the median answer.

Run after building: python3 tools/hostile_figures.py [BUILD_DIR] [--rows N]
"""
import argparse
import os
import re
import shutil
import socket
import statistics
import subprocess
import tempfile
import threading
import time
import urllib.request
import zipfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAIN = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
SHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def program_folder(build):
    folder = tempfile.mkdtemp(prefix="qz-figures-")
    subprocess.run([os.path.join(build, "qz-mkdb"), os.path.join(folder, "qz.fdb")], check=True,
                   stdout=subprocess.DEVNULL)
    return folder


def column(i):
    return chr(ord("A") + i)


def write_ledger_workbook(path, rows):
    """A ledger import workbook of `rows` valid lines, every remark its own text."""
    captions = ["年份", "月份", "账套", "科目二级", "收(付)款方", "项目名称", "内部分类二级",
                "类别一", "类别二", "类别三", "类别四", "合同金额", "结算金额", "上年结转",
                "新增应付(收)款", "新增已付(收)款", "期末余额", "付(收)款折扣(%)",
                "实付(收)金额", "付(收)款日期", "备注"]
    texts = ["2014", "03", "默认账套", "工程款", "甲公司", "项目甲", "财务部"]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/content-types"><Default Extension="rels" '
                   'ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
                   'Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % MAIN)
        z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s">'
                   '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>'
                   % (SHEET_NS, MAIN))
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns='
                   '"http://schemas.openxmlformats.org/package/2006/relationships"><Relationship'
                   ' Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
                   '</Relationships>' % MAIN)
        with z.open("xl/worksheets/sheet1.xml", "w") as sheet:
            def text_cell(r, c, t):
                return '<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (column(c), r, t)
            sheet.write(('<?xml version="1.0"?><worksheet xmlns="%s"><sheetData>' % SHEET_NS)
                        .encode())
            sheet.write(("<row r=\"1\">%s</row>" % "".join(
                text_cell(1, c, t) for c, t in enumerate(captions))).encode())
            for r in range(2, rows + 2):
                cells = [text_cell(r, c, t) for c, t in enumerate(texts)]
                cells += ['<c r="%s%d"/>' % (column(c), r) for c in range(7, 11)]
                for c, v in zip(range(11, 19), (1000, 1000.5, 0, r % 997, 200, 0, 0, 0)):
                    cells.append('<c r="%s%d"><v>%s</v></c>' % (column(c), r, v))
                cells.append(text_cell(r, 19, "2014-03-07"))
                cells.append(text_cell(r, 20, "第%d行的备注" % r))
                sheet.write(("<row r=\"%d\">%s</row>" % (r, "".join(cells))).encode())
            sheet.write(b"</sheetData></worksheet>")


def probe(build, folder, workbook):
    run = subprocess.run(["/usr/bin/time", "-v", os.path.join(build, "qz-import-probe"), folder,
                          workbook], capture_output=True, text=True)
    peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
    out = dict(line.split(" ", 1) for line in run.stdout.splitlines() if " " in line)
    return peak_kb / 1024, out


def import_figures(build, rows):
    work = tempfile.mkdtemp(prefix="qz-figures-")
    folder = program_folder(build)
    try:
        workbook = os.path.join(work, "ledger.xlsx")
        write_ledger_workbook(workbook, rows)
        size_mb = os.path.getsize(workbook) / 2**20
        peak, out = probe(build, folder, workbook)
        print("import of %d rows: file %.1f MB, %s s, peak %.0f MB (bound 3 x file + 200 MB = "
              "%.0f MB), after the import %s, lines stored %s" % (
                  rows, size_mb, out.get("seconds"), peak, 3 * size_mb + 200,
                  out.get("rss_after_import", "?").strip(), out.get("lines")))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def bomb_figures(build):
    folder = program_folder(build)
    try:
        peak, out = probe(build, folder, os.path.join(REPO, "tests", "fixtures", "bomb.xlsx"))
        print("bomb: refused in %s s, peak %.0f MB, answer: %s" % (
            out.get("seconds"), peak, re.sub("<[^>]*>", "", out.get("answer_head", ""))[:80]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def slow_connection_figures(build, count=50, requests=20):
    folder = program_folder(build)
    server = subprocess.Popen([os.path.join(build, "qz"), "--serve", "--port", "0", "--folder",
                               folder], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True, env=dict(os.environ, QZ_LOG_DIR=folder))
    try:
        url = server.stdout.readline().strip()
        host, port = re.match(r"http://([^:/]+):(\d+)/", url).groups()
        path = url.split(port, 1)[1]
        slow = []
        for _ in range(count):
            s = socket.create_connection((host, int(port)))
            s.sendall(("GET %s HTTP/1.1\r\nHost: %s:%s\r\nX-Slow: " % (path, host, port)).encode())
            slow.append(s)
        done = threading.Event()

        def trickle():
            while not done.is_set():
                for s in slow:
                    try:
                        s.sendall(b"a")
                    except OSError:
                        pass
                time.sleep(0.2)
        thread = threading.Thread(target=trickle)
        thread.start()
        time.sleep(0.5)
        times = []
        for _ in range(requests):
            start = time.perf_counter()
            with urllib.request.urlopen(url, timeout=10) as answer:
                answer.read()
            times.append((time.perf_counter() - start) * 1000)
        done.set()
        thread.join()
        for s in slow:
            s.close()
        print("page requests with %d slow connections: slowest %.1f ms, median %.1f ms" % (
            count, max(times), statistics.median(times)))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(REPO, "build"))
    parser.add_argument("--rows", type=int, default=200000)
    args = parser.parse_args()
    bomb_figures(args.build)
    slow_connection_figures(args.build)
    import_figures(args.build, args.rows)


if __name__ == "__main__":
    main()
