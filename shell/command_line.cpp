/*
 * Sorts the arguments into flags, words and an error, decides which files the words stand for, and
 * supplies the help and version texts. ParseCommandLine only records what it sees and does not
 * look at the disk; DocumentPaths takes the words and checks them against existing files. Nothing
 * here prints or exits, so acting on the result is left to the caller.
 */
#include "shell/command_line.h"

#include <QFileInfo>

#include <algorithm>

#ifndef QUILLORY_VERSION
#define QUILLORY_VERSION "0"
#endif

namespace quillory {

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine c;
    bool optionsEnded = false;
    for (const QString& a : args) {
        // Given "-- -h", the second argument becomes a word, because optionsEnded is tested before
        // any option is.
        if (optionsEnded || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            c.words << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.help = true;
        } else if (a == QLatin1String("--version")) {
            c.version = true;
        } else if (c.error.isEmpty()) {
            // The first unknown option is the one reported. Parsing goes on after it, so a later
            // --help still sets its flag.
            c.error = QStringLiteral("unknown option '%1'").arg(a);
        }
    }
    return c;
}

QStringList DocumentPaths(const QStringList& words) {
    if (words.size() > 1) {
        const bool anyAlone = std::any_of(words.begin(), words.end(),
                                          [](const QString& w) { return QFileInfo(w).isFile(); });
        const QString joined = words.join(QLatin1Char(' '));
        // "my" and "notes.txt" become "my notes.txt" if that file exists. One word that is a file
        // by itself keeps them all separate.
        if (!anyAlone && QFileInfo(joined).isFile()) return {joined};
    }
    return words;
}

QString CommandLineHelp() {
    return QStringLiteral(
        "Usage: quillory [OPTION]... [FILE]...\n"
        "Cleans up and converts Japanese plain text (Shift-JIS). Opens every FILE in a window\n"
        "of its own; words that only together name an existing file (a name with blanks given\n"
        "without quotes) open that one file.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "  --             every word after it is a FILE, also one that begins with '-'\n"
        "\n"
        "Qt's own options (-platform, -style, ...) are taken as well.\n"
        "Settings: $XDG_CONFIG_HOME/Tallowmere/Quillory.conf (by default under ~/.config);\n"
        "key assignments: quillory.key in the same folder.\n"
        "The batch tool quillory-batch runs the same operations in scripts.\n");
}

QString VersionText() {
    return QStringLiteral("quillory (Quillory) %1\n").arg(QLatin1String(QUILLORY_VERSION));
}

}  // namespace quillory
