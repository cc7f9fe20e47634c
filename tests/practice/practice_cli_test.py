#!/usr/bin/env python3
"""stormcrest-practice's command line as a person meets it: errors say what is wrong in one line
(and why a file cannot be read), --help names the controls, and the transcript's default suits
where it goes (the white box on a terminal, plain text in a pipe).

  practice_cli_test.py PATH/TO/stormcrest-practice
"""
import os
import pty
import subprocess
import sys
import tempfile

SCRIPT = "0 ok\n1 say jimbob <FONT COLOR=#000080>navy</FONT>\n2 end\n"


def run(practice, *args, stdin=""):
    done = subprocess.run([practice, *args], input=stdin.encode(), capture_output=True,
                          timeout=60, check=False)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def on_terminal(practice, *args):
    """The output as a terminal gets it."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(practice, [practice, *args])
    output = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the terminal closes with the program
            break
        if not chunk:
            break
        output += chunk
    os.waitpid(pid, 0)
    return output.decode()


def main():
    practice = sys.argv[1]
    failures = []

    def expect(what, condition, shown):
        if not condition:
            failures.append(f"{what}:\n{shown}")

    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "tour.txt")
        with open(script, "w", encoding="utf-8") as file:
            file.write(SCRIPT)
        misspelt = os.path.join(work, "misspelt.txt")
        with open(misspelt, "w", encoding="utf-8") as file:
            file.write("0 ok\n# the next line is wrong\n3 click Form3.Label9\n")
        errors = [
            (["--frobnicate"], "stormcrest-practice: unknown option --frobnicate; see --help\n"),
            (["--script"], "stormcrest-practice: --script needs a value; see --help\n"),
            (["--keep-lines"], "stormcrest-practice: --keep-lines needs a value; see --help\n"),
            (["--script", os.path.join(work, "absent.txt")],
             f"stormcrest-practice: cannot read {work}/absent.txt: No such file or directory\n"),
            (["--script", work], f"stormcrest-practice: cannot read {work}: Is a directory\n"),
            (["--script=" + misspelt],
             f"stormcrest-practice: {misspelt}:3: click: Form3 has no Label9; its controls are "
             "Label3 (X), Label2 (-), Label1 (Options)\n"),
        ]
        for args, message in errors:
            code, out, err = run(practice, *args)
            expect(f"{args}: exit 2, one line", (code, out, err) == (2, "", message),
                   f"exit {code}, out {out!r}, err {err!r}")

        code, out, _ = run(practice, "--help")
        for needed in ("Form2.Command1: Start", "Form3.Label1: Options", "Form1.Text2: text box",
                       "Form1.Command3: Stop (hidden at first)"):
            expect(f"--help names {needed}", code == 0 and needed in out, out)

        # "--script=FILE" is "--script FILE"; in a pipe the lines are plain text.
        code, piped, err = run(practice, f"--script={script}")
        expect("piped: plain", code == 0 and "1.000 jimbob: navy\n" in piped
               and "\x1b" not in piped and "<FONT" not in piped, piped + err)
        expect("the user's own action shows", "0.000 * you press OK\n" in piped, piped)

        shown = on_terminal(practice, "--script", script)
        white_box = "\x1b[48;2;255;255;255m"
        expect("terminal: the room's line on the white box, in navy",
               f"{white_box}\x1b[38;2;0;0;0mjimbob: " in shown
               and "\x1b[38;2;0;0;128mnavy\x1b[0m" in shown, repr(shown))
        expect("terminal: events keep the terminal's colours",
               "* you press OK\r\n" in shown and "* you press OK\x1b" not in shown, repr(shown))

    for failure in failures:
        print("FAIL", failure)
    print(f"practice_cli_test: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
