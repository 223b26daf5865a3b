/*
 * Holds the controller and special-function texts, checks them against two fixed lists, and splits
 * W and V operands into fixed-width address and data fields. The two ContextBox descriptors let
 * one set of methods serve both boxes: field picks the member, isAllowed picks the list, and the
 * message members give the texts shown. Every change goes through setText, which tells the display
 * both values. Each refusal goes to the journal, when one is set, and then to a modal message.
 */
#include "tessel/core/registercontext.h"

#include "link/frames.h"
#include "tessel/core/hexfields.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/resultlog.h"
#include "tessel/core/runjournal.h"
#include "tessel/core/texts.h"

#include <array>

namespace Tessel {

namespace {
// Values are compared as exact text, so a value only matches in the two-digit form that checkBox
// and setContextBox write before testing it.
constexpr std::array<QLatin1String, 10> AllowedControllers = {
    QLatin1String("B2"), QLatin1String("B4"), QLatin1String("B6"), QLatin1String("B8"),
    QLatin1String("BA"), QLatin1String("BC"), QLatin1String("BE"), QLatin1String("C0"),
    QLatin1String("C2"), QLatin1String("C4")};
constexpr std::array<QLatin1String, 3> AllowedSfrs = {QLatin1String("00"), QLatin1String("02"),
                                                      QLatin1String("04")};

template <std::size_t N> bool isOneOf(QStringView text, const std::array<QLatin1String, N> &allowed)
{
    for (const QLatin1String &value : allowed) {
        if (text == value)
            return true;
    }
    return false;
}
} // namespace

bool RegisterContext::isAllowedController(QStringView text)
{
    return isOneOf(text, AllowedControllers);
}

bool RegisterContext::isAllowedSfr(QStringView text)
{
    return isOneOf(text, AllowedSfrs);
}

// Designated initialisers tie each box to its member, its list and its messages, so checkBox and
// the C and S lines read them instead of branching on the box.
const ContextBox RegisterContext::ControllerBox = {
    .field = ContextBox::Field::Controller,
    .isAllowed = &RegisterContext::isAllowedController,
    .invalidCharacter = Texts::InvalidCharController,
    .notSelectable = Texts::InvalidControllerSelected,
    .notAllowed = Texts::InvalidAddress,
    .changed = Texts::ControllerChanged,
};

const ContextBox RegisterContext::SpecialFunctionBox = {
    .field = ContextBox::Field::SpecialFunction,
    .isAllowed = &RegisterContext::isAllowedSfr,
    .invalidCharacter = Texts::InvalidCharSfr,
    .notSelectable = Texts::InvalidSfrSelected,
    .notAllowed = Texts::InvalidSpecialFunction,
    .changed = Texts::SfrChanged,
};

RegisterContext::RegisterContext(RegisterDisplay &display)
    : m_display(display), m_controller(Texts::ControllerStart),
      m_specialFunction(Texts::SpecialFunctionStart)
{}

QString &RegisterContext::field(const ContextBox &box)
{
    return box.field == ContextBox::Field::Controller ? m_controller : m_specialFunction;
}

const QString &RegisterContext::text(const ContextBox &box) const
{
    return box.field == ContextBox::Field::Controller ? m_controller : m_specialFunction;
}

// Both values are shown on every change, even when only one box moved, so each event carries the
// whole context.
void RegisterContext::setText(const ContextBox &box, const QString &text)
{
    field(box) = text;
    m_display.showContext(m_controller, m_specialFunction);
}

QString RegisterContext::name() const
{
    return m_controller + u'/' + m_specialFunction;
}

bool RegisterContext::IsValidController() const
{
    return isAllowedController(m_controller);
}

bool RegisterContext::IsValidSfr() const
{
    return isAllowedSfr(m_specialFunction);
}

void RegisterContext::refuse(const QString &message)
{
    if (m_journal)
        m_journal->reject(message);
    m_display.showMessage(message, MessageKind::Refused);
}

// The text is written back before it is tested, so a value the module refuses is still shown
// rewritten. An empty normalised text is refused before any rewrite, and the box keeps what the
// operator typed.
bool RegisterContext::checkBox(const ContextBox &box)
{
    const QString normalized = NormalizeHex(text(box));
    if (normalized.isEmpty()) {
        refuse(box.invalidCharacter);
        return false;
    }
    const QString rewritten = fixedWidthHex(normalized, 2);
    setText(box, rewritten);
    if (!box.isAllowed(rewritten)) {
        refuse(box.notSelectable);
        return false;
    }
    return true;
}

bool RegisterContext::CheckRegisterContext()
{
    // The && short-circuits: when the controller fails, the special function is neither rewritten
    // nor checked, which is why only the first failure is reported.
    return checkBox(ControllerBox) && checkBox(SpecialFunctionBox);
}

RegisterOperand RegisterContext::SplitField(QStringView txtCommand)
{
    RegisterOperand operand;
    // Returns the operand as far as it got, with valid still false: a missing comma leaves both
    // fields empty, and a bad data field leaves the address filled.
    const auto fail = [&](QLatin1String message) {
        if (m_journal)
            m_journal->reject(message);
        rejectOperand(m_display, message, txtCommand);
        return operand;
    };

    // In "W 01FF, 000000" the comma sits at index 6: the left part "W 01FF" passes through
    // StripCommandLetter to become the address, and the rest " 000000" becomes the data.
    const qsizetype comma = txtCommand.indexOf(u',');
    if (comma < 0)
        return fail(Texts::MissingComma);

    const QString address = NormalizeHex(StripCommandLetter(txtCommand.left(comma)));
    if (address.isEmpty())
        return fail(Texts::InvalidCharRegisterField);
    operand.address = fixedWidthHex(address, 4);

    const QString data = NormalizeHex(txtCommand.mid(comma + 1));
    if (data.isEmpty())
        return fail(Texts::InvalidCharDataField);
    operand.data = fixedWidthHex(data, 6);

    // The context check shows its own message; a bad context gets no marker line.
    operand.valid = CheckRegisterContext();
    return operand;
}

quint8 RegisterContext::controllerByte() const
{
    // The quint8 cast keeps only the low byte of the value; after a passed check the text is one
    // of the listed two-digit values, so the cast loses nothing.
    return quint8(Link::hexTextValue(m_controller));
}

quint8 RegisterContext::specialFunctionByte() const
{
    return quint8(Link::hexTextValue(m_specialFunction));
}

} // namespace Tessel
