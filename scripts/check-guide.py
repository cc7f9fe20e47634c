#!/usr/bin/env python3
"""Opens the user's guide in headless Chromium and checks it as a reader would meet it: the page
loads, every picture loads (naturalWidth > 0), every in-page link has its target, every relative
link names a file that is there, no data: URI is over IE8's 32 KB, and nothing is fetched from
outside.

  check-guide.py [GUIDE.html] [--screenshot OUT.png]

The guide is copied, with the folder it stands in, to a new directory, and a script that writes
its findings into the page is added to the copy; Chromium's --dump-dom hands the page back.
--screenshot also saves the guide (unchanged) as the browser draws it.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parent.parent

CHECKER = r"""
<script>
window.addEventListener("load", () => {
  const found = [];
  const pictures = Array.from(document.images);
  for (const img of pictures)
    if (!(img.complete && img.naturalWidth > 0))
      found.push("FAIL picture does not load: " + img.getAttribute("src").slice(0, 60));
  let links = 0;
  for (const element of document.querySelectorAll("[href], [src]")) {
    if (element.id === "guide-check") continue;
    const value = element.getAttribute("href") ?? element.getAttribute("src");
    links++;
    if (value.startsWith("#")) {
      if (value.length < 2 || !document.getElementById(decodeURIComponent(value.slice(1))))
        found.push("FAIL no target for " + value);
    } else if (value.startsWith("data:")) {
      // IE8 (the newest browser on XP) takes data: URIs only up to 32 KB
      if (value.length > 32768)
        found.push("FAIL a data: URI of " + value.length + " bytes (IE8 takes 32 KB)");
    } else if (/^[a-z][a-z0-9+.-]*:|^\/\//i.test(value)) {
      found.push("FAIL leads outside the page: " + value);
    } else {
      found.push("FILE " + value);
    }
  }
  for (const entry of performance.getEntriesByType("resource"))
    if (!entry.name.startsWith("data:") && !entry.name.startsWith("file:"))
      found.push("FAIL fetched from outside: " + entry.name);
  found.push("PICTURES " + pictures.length);
  found.push("LINKS " + links);
  found.push("TITLE " + document.title);
  const out = document.createElement("pre");
  out.id = "guide-check";
  out.textContent = "\n" + found.join("\n") + "\n";
  document.body.appendChild(out);
});
</script>
"""


def chromium(profile, *arguments):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        sys.exit("check-guide: no chromium (scripts/install-deps.sh installs it)")
    command = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
               "--no-first-run", "--disable-background-networking", "--disable-component-update",
               "--disable-sync", f"--user-data-dir={profile}", *arguments]
    return subprocess.run(command, capture_output=True, timeout=120, check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("guide", nargs="?", default=str(ROOT / "docs" / "guide.html"))
    parser.add_argument("--screenshot", help="save the page as the browser draws it")
    args = parser.parse_args()
    guide = pathlib.Path(args.guide).resolve()

    with tempfile.TemporaryDirectory(prefix="guide-check-") as work:
        work = pathlib.Path(work)
        page_dir = work / "page"
        shutil.copytree(guide.parent, page_dir)
        page = page_dir / guide.name
        text = guide.read_text(encoding="utf-8")
        if "</body>" not in text:
            sys.exit(f"check-guide: {guide} has no </body>")
        page.write_text(text.replace("</body>", CHECKER + "</body>", 1), encoding="utf-8")

        run = chromium(work / "profile", "--virtual-time-budget=10000", "--dump-dom",
                       page.as_uri())
        dom = run.stdout.decode("utf-8", errors="replace")
        start = dom.find('<pre id="guide-check">')
        if start < 0:
            sys.stderr.write(run.stderr.decode(errors="replace")[-2000:])
            sys.exit(f"check-guide: {guide.name} did not load in Chromium (no findings came back)")
        findings = dom[start:dom.index("</pre>", start)].split("\n")[1:]

        failures = [line for line in findings if line.startswith("FAIL")]
        for line in findings:
            if line.startswith("FILE "):
                target = urllib.parse.unquote(line[5:].split("#")[0].split("?")[0])
                if not (guide.parent / target).is_file():
                    failures.append(f"FAIL no such file beside the guide: {target}")
        counts = {line.split()[0]: line.split(" ", 1)[1] for line in findings
                  if line.startswith(("PICTURES", "LINKS", "TITLE"))}
        if int(counts.get("PICTURES", 0)) < 1:
            failures.append("FAIL the guide shows no picture")

        if args.screenshot:
            shot = pathlib.Path(args.screenshot).resolve()
            run = chromium(work / "profile-shot", "--hide-scrollbars", "--window-size=1000,1400",
                           f"--screenshot={shot}", guide.as_uri())
            if run.returncode != 0 or not shot.is_file():
                failures.append("FAIL no screenshot: "
                                + run.stderr.decode(errors="replace")[-500:])

    for failure in failures:
        print(failure)
    print(f"{guide.name}: \"{counts.get('TITLE', '')}\" loaded in Chromium; "
          f"{counts.get('PICTURES', 0)} pictures, {counts.get('LINKS', 0)} links checked; "
          f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
