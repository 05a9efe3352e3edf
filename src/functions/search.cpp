#include "functions/search.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPromise>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <numeric>

#include "functions/text.h"

namespace {

// Latin letters that carry their difference in the letter itself rather than in a combining
// mark, so that decomposition leaves them as they are; spelled as an English keyboard types them.
QString plainLatin(char16_t c) {
    switch (c) {
        case u'ø':
        case u'Ø':
            return QStringLiteral("o");
        case u'æ':
        case u'Æ':
            return QStringLiteral("ae");
        case u'œ':
        case u'Œ':
            return QStringLiteral("oe");
        case u'ß':
        case u'ẞ':
            return QStringLiteral("ss");
        case u'đ':
        case u'Đ':
        case u'ð':
        case u'Ð':
            return QStringLiteral("d");
        case u'ł':
        case u'Ł':
            return QStringLiteral("l");
        case u'þ':
        case u'Þ':
            return QStringLiteral("th");
        case u'ı':
            return QStringLiteral("i");
        case u'ħ':
        case u'Ħ':
            return QStringLiteral("h");
        case u'ŧ':
        case u'Ŧ':
            return QStringLiteral("t");
        case u'ŋ':
        case u'Ŋ':
            return QStringLiteral("n");
        default:
            return {};
    }
}

bool isMark(QChar c) {
    const QChar::Category cat = c.category();
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

// The `count` texts of a list (`textOf`) and their folded forms, taking the folded form of a text
// from the last list (`old`) when it had the same text: first at the same position, the common case
// of a list read again; else anywhere in it.
void foldAll(QPromise<SearchTexts::Folded>& promise, qsizetype count,
             const SearchTexts::TextOf& textOf, const SearchTexts::Folded& old) {
    SearchTexts::Folded out;
    out.texts.reserve(count);
    out.folded.reserve(count);
    QHash<QString, qsizetype> oldAt;  // made at the first text that moved or changed
    for (qsizetype i = 0; i < count; ++i) {
        if ((i & 1023) == 0 && promise.isCanceled()) return;
        const QString text = textOf(i);
        out.texts << text;
        if (i < old.texts.size() && old.texts.at(i) == text) {
            out.folded << old.folded.at(i);
            continue;
        }
        if (oldAt.isEmpty() && !old.texts.isEmpty()) {
            oldAt.reserve(old.texts.size());
            for (qsizetype j = 0; j < old.texts.size(); ++j) oldAt.insert(old.texts.at(j), j);
        }
        const auto found = oldAt.constFind(text);
        out.folded << (found != oldAt.cend() ? old.folded.at(*found) : foldForSearch(text));
    }
    promise.addResult(std::move(out));
}

}  // namespace

QString foldForSearch(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    // Whether the marks that follow belong to a Latin letter: those are accents and are dropped;
    // the marks of other scripts are part of what is written (Malayalam vowel signs) and stay.
    bool afterLatin = false;
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (isMark(c)) {
            if (!afterLatin) out += c;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < decomposed.size()) {
            out += c;
            out += decomposed.at(++i);
            afterLatin = false;
            continue;
        }
        afterLatin = c.script() == QChar::Script_Latin;
        const QString plain = plainLatin(c.unicode());
        if (plain.isEmpty())
            out += c;
        else
            out += plain;
    }
    return out.toCaseFolded();
}

bool matchesSearch(const QString& text, const QString& search) {
    return foldForSearch(text).contains(foldForSearch(search));
}

std::vector<int> searchMatches(const QStringList& folded, const QString& search) {
    const QString needle = foldForSearch(search);
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(folded.size()));
    for (qsizetype i = 0; i < folded.size(); ++i)
        if (needle.isEmpty() || folded.at(i).contains(needle)) out.push_back(static_cast<int>(i));
    return out;
}

namespace {

// Between a program's name and id and its section key in programSearchText: a character no name
// holds, which folding keeps.
constexpr char16_t kSectionMark = u'\x1f';

// A word of a programs' search: as the name or id must hold it, and as the section key must begin
// with it. The two differ for a section label's words typed together ("sub jun" is found in a
// name as typed, or begins "subjunior").
struct ProgramWord {
    QString inText;
    QString inSection;
};

// The folded words of a programs' search, each section label's words taken together.
std::vector<ProgramWord> programSearchWords(const QString& search) {
    const QStringList typed =
        foldForSearch(search).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::vector<ProgramWord> words;
    for (const QString& w : typed) words.push_back({w, w});
    static const QStringList kSections = {QStringLiteral("minor"), QStringLiteral("premier"),
                                          QStringLiteral("subjunior"), QStringLiteral("junior"),
                                          QStringLiteral("senior")};
    for (const QString& key : kSections) {
        const QStringList label = foldForSearch(getSection(key)).split(QLatin1Char(' '));
        if (label.size() < 2) continue;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            const ProgramWord& a = words[i];
            const ProgramWord& b = words[i + 1];
            if (a.inSection == label.front() && key.startsWith(a.inSection + b.inSection)) {
                words[i] = {a.inText + QLatin1Char(' ') + b.inText, a.inSection + b.inSection};
                words.erase(words.begin() + std::ptrdiff_t(i) + 1);
            }
        }
    }
    return words;
}

}  // namespace

QString programSearchText(const QString& name, const QString& id, const QString& section) {
    return name + QLatin1Char('\n') + id + QChar(kSectionMark) + section;
}

std::vector<int> programSearchMatches(const QStringList& folded, const QString& search) {
    const std::vector<ProgramWord> words = programSearchWords(search);
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(folded.size()));
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QString& text = folded.at(i);
        const qsizetype mark = text.lastIndexOf(QChar(kSectionMark));
        const QStringView body = mark < 0 ? QStringView(text) : QStringView(text).left(mark);
        const QStringView section = mark < 0 ? QStringView() : QStringView(text).mid(mark + 1);
        const bool all = std::all_of(words.begin(), words.end(), [&](const ProgramWord& w) {
            return body.contains(w.inText) || section.startsWith(w.inSection);
        });
        if (all) out.push_back(static_cast<int>(i));
    }
    return out;
}

void SearchTexts::reset(qsizetype count, TextOf textOf) {
    Folded old;
    if (ready())
        old = folded_.result();
    else
        folded_.cancel();  // superseded: its texts are no longer shown
    count_ = count;
    folded_ = QtConcurrent::run(foldAll, count, std::move(textOf), std::move(old));
}

void SearchTexts::reset(QStringList texts) {
    const qsizetype count = texts.size();
    reset(count, [texts = std::move(texts)](qsizetype i) { return texts.at(i); });
}

bool SearchTexts::ready() const {
    return folded_.isValid() && folded_.isFinished() && !folded_.isCanceled();
}

void SearchTexts::whenReady(QObject* context, std::function<void()> done) const {
    auto* watcher = new QFutureWatcher<Folded>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         if (!watcher->isCanceled()) done();
                     });
    watcher->setFuture(folded_);
}

std::vector<int> SearchTexts::matches(const QString& search) const {
    if (search.isEmpty()) {
        std::vector<int> all(static_cast<std::size_t>(count_));
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    if (!folded_.isValid()) return {};
    return searchMatches(folded_.result().folded, search);
}

std::vector<int> SearchTexts::programMatches(const QString& search) const {
    if (search.trimmed().isEmpty()) return matches(QString());
    if (!folded_.isValid()) return {};
    return programSearchMatches(folded_.result().folded, search);
}
