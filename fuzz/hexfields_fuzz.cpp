// The hex field parser and the W / V operand splitter fed arbitrary typed text: a field is
// either empty (some character voids it) or exactly the hex digits typed, raised to upper
// case; fixed-width fields always have their width; a valid operand has four address
// digits and six data digits taken from the two sides of its first comma.
#include "tessel/core/hexfields.h"
#include "tessel/core/registercontext.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <cstdint>
#include <cstdlib>

using namespace Tessel;

namespace {

bool isHexDigits(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

// The typed characters a valid field is made of, upper-cased, blanks and control
// characters left out; empty when any other character was typed.
QString expectedField(QStringView text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.unicode() <= 32)
            continue;
        const QChar upper = c.unicode() < 128 ? c.toUpper() : c;
        if (!isHexDigits(QStringView(&upper, 1)))
            return {};
        digits.append(upper);
    }
    return digits;
}

void checkField(QStringView text)
{
    const QString field = NormalizeHex(text);
    if (field != expectedField(text))
        std::abort();
    for (const int width : {2, 4, 6}) {
        const QString fixed = fixedWidthHex(field, width);
        if (fixed.size() != width || !isHexDigits(fixed))
            std::abort();
        // Widened with zeros in front, narrowed by keeping the rightmost digits.
        if (!fixed.endsWith(rightmost(field, width)))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // UTF-8 so that characters beyond Latin-1 reach the parser too.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkField(text);

    const QStringView withoutLetter = StripCommandLetter(text);
    if (withoutLetter.size() != (text.size() >= 2 ? text.size() - 1 : 0))
        std::abort();

    // The first line is the operand; a second line, when there is one, the controller box.
    const qsizetype newline = text.indexOf(u'\n');
    const QStringView line = newline < 0 ? QStringView(text) : QStringView(text).left(newline);
    SessionRecorder bench;
    RegisterContext context(bench.display());
    if (newline >= 0)
        context.setText(RegisterContext::ControllerBox, text.mid(newline + 1));
    const RegisterOperand operand = context.SplitField(line);

    const qsizetype comma = line.indexOf(u',');
    if (comma < 0 && (operand.valid || !operand.address.isEmpty()))
        std::abort();
    if (!operand.address.isEmpty() &&
        operand.address != fixedWidthHex(NormalizeHex(StripCommandLetter(line.left(comma))), 4))
        std::abort();
    if (!operand.data.isEmpty() &&
        (operand.address.isEmpty() ||
         operand.data != fixedWidthHex(NormalizeHex(line.mid(comma + 1)), 6)))
        std::abort();
    if (operand.valid) {
        if (operand.address.size() != 4 || operand.data.size() != 6)
            std::abort();
        // The context check left both boxes as allowed two-digit values.
        if (!RegisterContext::isAllowedController(bench.controller) ||
            !RegisterContext::isAllowedSfr(bench.specialFunction))
            std::abort();
    }
    // Every refused operand is reported: a message box for it or for the context.
    if (!operand.valid && bench.messages.isEmpty())
        std::abort();
    return 0;
}
