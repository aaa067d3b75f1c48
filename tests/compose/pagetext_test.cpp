// How much of one value a page shows: the cut, its note and the count of what is left out.
#include "common/qstringprinter.h"
#include "compose/pagetext.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

qsizetype codePoints(const QString& s) {
    return static_cast<qsizetype>(s.toUcs4().size());
}

// The note a cut value ends with, and the count in it; -1 when there is none.
qsizetype noteCount(const QString& shown) {
    static const QRegularExpression note(
        QStringLiteral("… \\((\\d+) (?:carácter|caracteres) más\\)$"));
    const QRegularExpressionMatch m = note.match(shown);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

TEST(PageValue, ValuesWithinTheBoundsAreWhole) {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    for (const QString& value : {
             QString(), QStringLiteral("Servicio de mantenimiento"),
             QString(MaxValueChars, u'x'),                             // exactly at the bound
             QStringLiteral("l\n").repeated(MaxValueLines - 1) + u'l', // exactly its lines
             emoji.repeated(MaxValueChars),                            // characters, not units
         }) {
        SCOPED_TRACE(value.left(20).toStdString());
        EXPECT_EQ(PageValue(value), value);
        EXPECT_EQ(PageText(value), value);
    }
}

TEST(PageValue, LongValueKeepsItsBeginningAndCountsWhatIsLeftOut) {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const struct {
        const char* name;
        QString value;
        qsizetype maxChars;
    } cases[] = {
        {"one character over", QString(MaxValueChars + 1, u'x'), MaxValueChars},
        {"millions of characters", QString(3'000'000, u'y'), MaxValueChars},
        {"line feeds only", QString(2'600'000, u'\n'), MaxValueChars},
        {"one line too many", QStringLiteral("l\n").repeated(MaxValueLines) + u'l', MaxValueChars},
        {"a last empty line", QStringLiteral("l\n").repeated(MaxValueLines), MaxValueChars},
        {"pairs of surrogates", emoji.repeated(MaxValueChars + 10), MaxValueChars},
        {"a code", QString(1000, u'U'), MaxCodeChars},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = PageValue(c.value, c.maxChars);
        const qsizetype left = noteCount(shown);
        ASSERT_GT(left, 0) << shown.right(40).toStdString();
        const QString kept = shown.left(shown.lastIndexOf(u'…'));
        EXPECT_TRUE(c.value.startsWith(kept));
        EXPECT_EQ(codePoints(kept) + left, codePoints(c.value));
        EXPECT_EQ(shown.contains(u"carácter más"), left == 1);
        // Within both bounds itself, and not much shorter than they allow.
        EXPECT_LE(codePoints(shown), c.maxChars);
        EXPECT_LE(shown.count(u'\n') + 1, MaxValueLines);
        EXPECT_TRUE(codePoints(shown) > c.maxChars - 40 || shown.count(u'\n') + 1 == MaxValueLines);
        EXPECT_FALSE(kept.endsWith(QChar::highSurrogate(0x1F600)));
        // A value already bounded is not cut again, nor by the larger bound.
        EXPECT_EQ(PageValue(shown, c.maxChars), shown);
        EXPECT_EQ(PageValue(shown), shown);
    }
}

TEST(PageText, MarkedValuesAreBoundedEachOnItsOwn) {
    const QString longValue(MaxValueChars * 2, u'a');
    const QString text = QStringLiteral("uno: ") + Marked(longValue) + QStringLiteral(" · dos: ") +
                         Marked(QStringLiteral("corto")) + QStringLiteral(" · tres: ") +
                         Marked(longValue);
    const QString shown = PageText(text);
    EXPECT_FALSE(shown.contains(QChar(ValueMark)));
    const QStringList parts = shown.split(QStringLiteral(" · "));
    ASSERT_EQ(parts.size(), 3) << shown.toStdString();
    EXPECT_EQ(parts[1], u"dos: corto");
    for (const QString& part : {parts[0].mid(5), parts[2].mid(6)}) {
        SCOPED_TRACE(part.right(30).toStdString());
        const QString kept = part.left(part.indexOf(u'…'));
        EXPECT_TRUE(longValue.startsWith(kept));
        EXPECT_EQ(kept.size() + noteCount(part), longValue.size());
    }
    // Unmarked, the same text is one value and is cut once.
    EXPECT_EQ(PageText(QString(text).remove(QChar(ValueMark))).count(u'…'), 1);
}

} // namespace
