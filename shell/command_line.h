// The windowed program's command line: every word is a document to open; --help and --version.
#pragma once

#include <QString>
#include <QStringList>

namespace quillory {

struct CommandLine {
    QStringList words;  // the documents' words, in order
    bool help = false;
    bool version = false;
    QString error;  // one line about a word that is no option, for the usage message
};

// `args` excludes the program name (and the options Qt took for itself). "--" ends the options.
CommandLine ParseCommandLine(const QStringList& args);

// The paths the words name: each word is one path, except that words which only joined by
// blanks name an existing file (a name with blanks the shell split) are that one path.
QStringList DocumentPaths(const QStringList& words);

QString CommandLineHelp();
QString VersionText();

}  // namespace quillory
