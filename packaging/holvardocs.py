#!/usr/bin/env python3
"""Reads holvar's commands and options from what the program itself prints and writes
what follows from them, so that neither can drift from the program:

  holvardocs.py HOLVAR COMMANDS_H2M COMPLETION

COMMANDS_H2M is the COMMANDS section of holvar(1) for help2man's --include: every
command (and every records command) with its usage line, its description and its
options. COMPLETION is the bash completion of holvar: commands, their options, COM
names for ports, folders and files where an option or argument names one.

The commands are the "Commands:" list of `holvar --help` (two-space indent, name, two
or more blanks, summary); a command whose own help has a "Commands:" list, or whose
summary ends in a colon and a comma list ("records ...: list, show, export, sync"), has
subcommands. Each command's options come from `holvar COMMAND --help` in Qt's layout
("  -p, --port <P>  text"). Finding no command at all is an error: the layout changed.
"""
import re
import subprocess
import sys

COMMAND_LINE = re.compile(r"^  ([a-z][a-z0-9-]*)\s{2,}(\S.*)$")
OPTION_LINE = re.compile(r"^  (-\S.*?)(?:\s{2,}(\S.*))?$")
CONTINUATION = re.compile(r"^\s{4,}(\S.*)$")
# Options that Qt adds to every parser and that say nothing about the command.
QT_ONLY = {"--help-all"}


def run(program, *arguments):
    done = subprocess.run([program, *arguments], capture_output=True, text=True,
                          env={"LC_ALL": "C.UTF-8", "QT_QPA_PLATFORM": "offscreen",
                               "HOME": "/nonexistent", "PATH": "/usr/bin:/bin"})
    if done.returncode != 0:
        sys.exit(f"holvardocs: {program} {' '.join(arguments)} ended with status "
                 f"{done.returncode}: {done.stderr.strip()}")
    return done.stdout


def sections(text):
    """The help text's blocks by heading ("Options:", "Commands:", ...), and the lines
    before the first heading."""
    blocks = {"": []}
    current = ""
    for line in text.splitlines():
        heading = re.match(r"^([A-Z][A-Za-z ]*):\s*$", line)
        if heading:
            current = heading.group(1)
            blocks[current] = []
        else:
            blocks[current].append(line)
    return blocks


def commands_in(lines):
    found = []
    for line in lines:
        match = COMMAND_LINE.match(line)
        if match:
            found.append([match.group(1), match.group(2)])
        elif found and CONTINUATION.match(line):
            found[-1][1] += " " + line.strip()
    return found


def options_in(lines):
    """[(names, value name or None, text)] of Qt's option lines."""
    found = []
    for line in lines:
        match = OPTION_LINE.match(line)
        if match:
            names_text, text = match.group(1), match.group(2) or ""
            value = re.search(r"<([^>]+)>", names_text)
            names = [n.strip() for n in re.sub(r"<[^>]+>", "", names_text).split(",")]
            found.append([[n for n in names if n], value.group(1) if value else None, text])
        elif found and CONTINUATION.match(line):
            found[-1][2] = (found[-1][2] + " " + line.strip()).strip()
    return [o for o in found if not set(o[0]) & QT_ONLY]


class Command:
    def __init__(self, words, summary, help_text):
        self.words = words
        self.summary = summary
        blocks = sections(help_text)
        self.usage = ""
        self.description = []
        for line in blocks[""]:
            if line.startswith("Usage:"):
                self.usage = line[len("Usage:"):].strip()
            elif line.strip():
                self.description.append(line.strip())
        self.options = options_in(blocks.get("Options", []))
        self.arguments = [(m.group(1), m.group(2)) for m in
                          (re.match(r"^  (\S+)\s{2,}(\S.*)$", line)
                           for line in blocks.get("Arguments", [])) if m]
        self.subcommands = commands_in(blocks.get("Commands", []))


def read_holvar(holvar):
    top = sections(run(holvar, "--help"))
    listed = commands_in(top.get("Commands", []))
    if not listed:
        sys.exit("holvardocs: `holvar --help` lists no commands under \"Commands:\"")
    commands = []
    for name, summary in listed:
        command = Command([name], summary, run(holvar, name, "--help"))
        subcommands = command.subcommands
        if not subcommands:
            listed_after = re.search(r":\s*([a-z]+(?:,\s*[a-z]+)+)\s*$", summary)
            if listed_after:
                subcommands = [[w.strip(), ""] for w in listed_after.group(1).split(",")]
        command.children = [Command([name, sub], text, run(holvar, name, sub, "--help"))
                            for sub, text in subcommands]
        commands.append(command)
    return commands


# --- the manual page's COMMANDS section -------------------------------------------------

def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text)


def option_roff(names, value):
    shown = ", ".join(f"\\fB{roff(n)}\\fR" for n in names)
    if value:
        shown += f" \\fI{roff(value)}\\fR"
    return shown


def write_manual(commands, path):
    lines = ["[COMMANDS]"]
    for command in commands:
        for each in [command] + command.children:
            if each is command and command.children:
                lines += [".SS \"%s\"" % roff("holvar " + " ".join(each.words)),
                          roff(each.summary or " ".join(each.description)),
                          ".PP", "Its commands:"]
                continue
            # A usage line that names the program by its path, or not this command, is
            # replaced by the command's own name.
            usage = each.usage
            if not usage.startswith("holvar " + " ".join(each.words)):
                usage = "holvar " + " ".join(each.words) + " [options]"
            lines.append(".SS \"%s\"" % roff(usage))
            lines.append(roff(" ".join(each.description) or each.summary))
            for names, value, text in each.options:
                lines += [".TP", option_roff(names, value), roff(text)]
            for name, text in each.arguments:
                if len(each.words) > 1 and name == "command":
                    continue  # the parent's list of commands
                lines += [".TP", f"\\fI{roff(name)}\\fR", roff(text)]
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


# --- bash completion --------------------------------------------------------------------

def value_kind(value):
    """How the value of an option is completed, from its name in the help."""
    name = (value or "").lower()
    if name in ("p", "port", "com"):
        return "port"
    if name in ("dir", "folder", "directory"):
        return "dir"
    if name in ("file", "out", "output", "path", "image"):
        return "file"
    return "word"


def bash_word_list(words):
    return " ".join(sorted(set(words)))


def write_completion(commands, path):
    lines = [
        "# bash completion for holvar: its commands, their options, COM names for ports,",
        "# files and folders. Generated at build time from holvar's own --help texts.",
        "",
        "_holvar_options() {",
        "    case $1 in",
    ]
    kinds = {}
    for command in commands:
        for each in [command] + command.children:
            key = " ".join(each.words)
            names = [n for names, _, _ in each.options for n in names if n.startswith("--")]
            lines.append(f"    '{key}') echo '{bash_word_list(names)}' ;;")
            for names, value, _ in each.options:
                if value:
                    for n in names:
                        kinds.setdefault(value_kind(value), set()).add(n)
    lines += ["    esac", "}", ""]
    lines += [f"_holvar_commands='{bash_word_list(c.words[0] for c in commands)}'"]
    lines.append("_holvar_subcommands() {")
    lines.append("    case $1 in")
    for command in commands:
        if command.children:
            subs = bash_word_list(c.words[1] for c in command.children)
            lines.append(f"    {command.words[0]}) echo '{subs}' ;;")
    lines += ["    esac", "}", ""]
    for kind in ("port", "dir", "file", "word"):
        lines.append(f"_holvar_{kind}_options=' {' '.join(sorted(kinds.get(kind, [])))} '")
    lines += [
        "",
        "_holvar() {",
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}",
        "    local command=${COMP_WORDS[1]} key subs",
        "    COMPREPLY=()",
        "    if [ \"$COMP_CWORD\" -eq 1 ]; then",
        "        COMPREPLY=($(compgen -W \"$_holvar_commands help --help --version\" -- \"$cur\"))",
        "        return",
        "    fi",
        "    key=$command",
        "    subs=$(_holvar_subcommands \"$command\")",
        "    if [ -n \"$subs\" ]; then",
        "        if [ \"$COMP_CWORD\" -eq 2 ]; then",
        "            COMPREPLY=($(compgen -W \"$subs\" -- \"$cur\"))",
        "            return",
        "        fi",
        "        key=\"$command ${COMP_WORDS[2]}\"",
        "    fi",
        "    case $_holvar_port_options in *\" $prev \"*)",
        "        local ports=() n",
        "        for n in $(seq 1 16); do ports+=(COM$n); done",
        "        COMPREPLY=($(compgen -W \"${ports[*]}\" -- \"$cur\") $(compgen -f -- \"$cur\"))",
        "        return ;;",
        "    esac",
        "    case $_holvar_dir_options in *\" $prev \"*)",
        "        COMPREPLY=($(compgen -d -- \"$cur\"))",
        "        return ;;",
        "    esac",
        "    case $_holvar_file_options in *\" $prev \"*)",
        "        COMPREPLY=($(compgen -f -- \"$cur\"))",
        "        return ;;",
        "    esac",
        "    case $_holvar_word_options in *\" $prev \"*)",
        "        return ;;",
        "    esac",
        "    if [[ $cur == -* ]]; then",
        "        COMPREPLY=($(compgen -W \"$(_holvar_options \"$key\")\" -- \"$cur\"))",
        "        return",
        "    fi",
        "    COMPREPLY=($(compgen -f -- \"$cur\"))",
        "}",
        "complete -o filenames -F _holvar holvar",
    ]
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: holvardocs.py HOLVAR COMMANDS_H2M COMPLETION")
    commands = read_holvar(sys.argv[1])
    write_manual(commands, sys.argv[2])
    write_completion(commands, sys.argv[3])


if __name__ == "__main__":
    main()
