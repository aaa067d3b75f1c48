/*
 * Places field texts on a TextSurface. ClipWidth is a reference to a float that the caller shares.
 * AlignX and PrintWrapped set it, and PrintClipped reads it, so each AlignX or PrintWrapped call
 * decides how later PrintClipped calls cut. FitChars turns a width into a character count by
 * measuring prefixes.
 */
#include "format/primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velkaro {

double FieldPrinter::AlignX(double x, double rightLimit, const QString& text, int align) {
    // A rightLimit of 0 means no limit: cutting is turned off and x is used as given.
    if (rightLimit == 0) {
        ClipWidth = 0;
        return x;
    }
    ClipWidth = static_cast<float>(rightLimit - x);
    switch (align) {
    // Centring happens only when the text fits; a wider text starts at x. Right alignment has no
    // such test, so a wider text starts left of x.
    case AlignCenter: {
        const double w = m_page.textWidth(text);
        return w <= rightLimit - x ? x + (rightLimit - x - w) / 2 : x;
    }
    case AlignRight:
        return rightLimit - m_page.textWidth(text);
    default:
        return x;
    }
}

void FieldPrinter::PrintClipped(const QString& text) {
    if (text.isEmpty())
        return;
    QString t = RemoveFirstCrLf(text);
    if (ClipWidth != 0 && m_page.textWidth(t) > ClipWidth)
        t = t.left(FitChars(t, ClipWidth));
    m_page.printLine(t);
}

int FieldPrinter::FitChars(const QString& text, double width) const {
    const double w = m_page.textWidth(text);
    const auto length = static_cast<int>(text.size());
    // A text narrower than the room fits whole. An equal width goes on to the search, which also
    // returns the whole length.
    if (w < width)
        return length;
    if (w <= 0) // a text of no width fits any room that is not negative
        return width >= 0 ? length : 0;
    // At most two characters above the proportional estimate: the longest prefix up to there
    // that fits. Widths of prefixes grow with their length, so a binary search finds it with
    // a few measurements, however long the text.
    const double estimate = std::nearbyint((width * 100 / w) * (length / 100.0)) + 2;
    // The negated test also turns a NaN estimate into 0.
    if (!(estimate > 0))
        return 0;
    int high = estimate >= length ? length : static_cast<int>(estimate);
    int low = 0; // the longest prefix known to fit
    while (low < high) {
        // mid rounds up, so setting low = mid always moves the search forward and it ends.
        const int mid = low + (high - low + 1) / 2;
        if (m_page.textWidth(text.left(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

void FieldPrinter::PrintWrapped(double x, double rightLimit, const QString& text, int align) {
    if (rightLimit == 0 || text.isEmpty())
        return;
    const double room = rightLimit - x;
    ClipWidth = static_cast<float>(room);

    std::vector<QString> lines;
    if (m_page.textWidth(text) <= room) {
        lines.push_back(text);
    } else {
        const int n = FitChars(text, room);
        if (n == 0)
            return;
        const auto length = static_cast<int>(text.size());
        // count is the number of lines at n characters each (rounded up), and per spreads the text
        // evenly over them. With length 100 and n 30, count is 4 and per is 26, giving lines near
        // 26 characters rather than 30, 30, 30 and 10.
        const int count = (length + n - 1) / n;
        const int per = length / count + 1;
        QString rest = text;
        for (;;) {
            QString line = rest.left(per);
            int taken = per;
            // A chunk of per characters can still be too wide when its characters are wider than
            // average, so it is cut back to what fits.
            if (m_page.textWidth(line) > room) {
                taken = FitChars(line, room);
                line = rest.left(taken);
            }
            if (rest.size() > taken) {
                lines.push_back(line);
                // After MaxWrappedLines lines the rest of the text is dropped.
                if (static_cast<int>(lines.size()) == MaxWrappedLines)
                    break;
                rest = rest.mid(taken);
            } else {
                lines.push_back(rest);
                break;
            }
        }
    }

    for (const QString& line : lines) {
        // An empty line ends the printing of the remaining lines.
        if (line.isEmpty())
            break;
        const double w = m_page.textWidth(line);
        switch (align) {
        case AlignLeft:
            m_page.setCurrentX(static_cast<float>(x));
            break;
        case AlignCenter:
            m_page.setCurrentX(static_cast<float>(w <= room ? x + (room - w) / 2 : x));
            break;
        case AlignRight:
            m_page.setCurrentX(static_cast<float>(rightLimit - w));
            break;
        // Any other alignment code keeps the surface's current X.
        default:
            break;
        }
        // Each line is cut to ClipWidth, which was set to the room above, and loses its first CR
        // LF.
        PrintClipped(line);
    }
}

QString RemoveFirstCrLf(const QString& text) {
    const qsizetype p = text.indexOf(QLatin1String("\r\n"));
    if (p < 0)
        return text;
    // Only the first pair goes: "a\r\nb\r\nc" gives "ab\r\nc".
    return text.left(p) + text.mid(p + 2);
}

} // namespace velkaro
