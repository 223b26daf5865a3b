#include "tests/matrix/verdictoracle.h"

#include <QMap>
#include <QRandomGenerator>
#include <optional>
#include <tuple>

namespace VerdictOracle {

QString frontName(Front front)
{
    switch (front) {
    case Front::HolvarRun:
        return QStringLiteral("holvar run");
    case Front::HolvarTest:
        return QStringLiteral("holvar test");
    case Front::SessionLoad:
        return QStringLiteral("LOAD Module");
    case Front::SessionExecute:
        return QStringLiteral("EXECUTE");
    }
    return {};
}

Fault fault(Fault::Kind kind, int frames, quint16 address)
{
    const QString hex = QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
    Fault made{kind, frames, address, {}, {}};
    switch (kind) {
    case Fault::None:
        made.name = QStringLiteral("healthy");
        break;
    case Fault::Silent:
        made.name = QStringLiteral("silent");
        made.options = {QStringLiteral("--silent")};
        break;
    case Fault::MuteAfter:
        made.name = QStringLiteral("mute after %1").arg(frames);
        made.options = {QStringLiteral("--mute-after"), QString::number(frames)};
        break;
    case Fault::NoReplyAt:
        made.name = QStringLiteral("no reply at ") + hex;
        made.options = {QStringLiteral("--no-reply-at"), hex};
        break;
    case Fault::ShortReplies:
        made.name = QStringLiteral("short replies");
        made.options = {QStringLiteral("--short-replies")};
        break;
    case Fault::ExtraBytes:
        made.name = QStringLiteral("extra bytes");
        made.options = {QStringLiteral("--extra-bytes"), QStringLiteral("3")};
        break;
    case Fault::HangupAfter:
        made.name = QStringLiteral("hang-up after %1").arg(frames);
        made.options = {QStringLiteral("--hangup-after"), QString::number(frames)};
        break;
    case Fault::Corrupt:
        made.name = QStringLiteral("wrong value at ") + hex;
        made.options = {QStringLiteral("--corrupt-register"), hex};
        break;
    }
    return made;
}

QStringList expectedFor(const Case &c, Front front)
{
    const Script &script = c.script;
    const Fault &fault = c.fault;
    if (checksFirst(front) && (script.badLine || script.unreadable))
        return {Refused};
    if (fault.kind == Fault::Silent)
        return {QStringLiteral("no module none")};
    // The frames in the order the module takes them: the probe, a test's reset, the script's.
    QList<Frame> frames{Frame{Frame::Reset}}; // the probe: a frame that is no check
    if (isTest(front))
        frames.append(Frame{Frame::Reset});
    if (!script.unreadable)
        frames += script.frames;
    bool lostLate = false;
    if (fault.kind == Fault::HangupAfter) {
        // Gone just after the probe: the port may not even open.
        if (fault.frames == 1)
            return {QStringLiteral("no module none"), QStringLiteral("device lost fail")};
        // A frame after the loss that waits for the module (a read, a check, a reset or a
        // save) meets it. Writes alone are never answered: a module that goes just after
        // the last answer may go unnoticed when the run ends first.
        bool met = false;
        for (qsizetype k = fault.frames; k < frames.size(); ++k)
            met = met || frames[k].kind != Frame::Write;
        if (met)
            return {QStringLiteral("device lost fail")};
        lostLate = true;
    }
    if (script.unreadable)
        return {isTest(front) ? QStringLiteral("bad input none") : QStringLiteral("complete none")};

    bool failed = false;
    bool proven = false;
    for (int k = 1; k <= frames.size(); ++k) {
        const Frame &frame = frames[k - 1];
        if (frame.kind == Frame::Write)
            proven = true;
        if (frame.kind != Frame::Validate && frame.kind != Frame::Read)
            continue;
        const bool answered = !(fault.kind == Fault::MuteAfter && k > fault.frames) &&
                              !(fault.kind == Fault::NoReplyAt && frame.address == fault.address) &&
                              fault.kind != Fault::ShortReplies;
        if (!answered) {
            failed = true;
            continue;
        }
        if (frame.kind != Frame::Validate)
            continue;
        const quint32 read = fault.kind == Fault::Corrupt && frame.address == fault.address
                                 ? (frame.held + 1) & 0xFFFFFF
                                 : frame.held;
        if (read == frame.expected)
            proven = true;
        else
            failed = true;
    }
    QString judged;
    if (script.badLine)
        judged = QStringLiteral("bad input fail");
    else if (failed)
        judged = QStringLiteral("complete fail");
    else if (proven)
        judged = QStringLiteral("complete pass");
    else // nothing written or checked: a run judged nothing, a test has proved nothing
        judged = isTest(front) ? QStringLiteral("complete fail") : QStringLiteral("complete none");
    QStringList allowed{judged};
    if (lostLate && judged != QLatin1String("device lost fail"))
        allowed.append(QStringLiteral("device lost fail"));
    return allowed;
}

namespace {

bool isHexDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isxdigit(c.toLatin1()))
            return false;
    }
    return true;
}

QString hex(quint32 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// Writes a configuration line by line and keeps, beside it, what its script will ask of
// the module: the configuration reader's remembered context, the interpreter's context
// boxes, and the module's registers (a reset brings back what was saved).
class ScriptBuilder
{
public:
    // A register record: the reader puts C and S lines in front when its controller or
    // special function differs from the last record's.
    ScriptBuilder &record(const QString &controller, const QString &specialFunction,
                          const QString &address, const QString &data)
    {
        line(controller + specialFunction + address + data);
        if (m_lastController != controller) {
            m_lastController = controller;
            setBox(m_controller, controller,
                   {"B2", "B4", "B6", "B8", "BA", "BC", "BE", "C0", "C2", "C4"});
        }
        if (specialFunction == QLatin1String("80")) {
            m_script.frames.append(Frame{Frame::Save});
            m_saved = m_working;
            return *this;
        }
        if (m_lastSpecialFunction != specialFunction) {
            m_lastSpecialFunction = specialFunction;
            setBox(m_specialFunction, specialFunction, {"00", "02", "04"});
        }
        if (!isHexDigits(address) || !isHexDigits(data)) {
            m_script.badLine = true;
            return *this;
        }
        write(address.toUShort(nullptr, 16), data.toUInt(nullptr, 16));
        return *this;
    }
    // A save record.
    ScriptBuilder &save(const QString &controller)
    {
        return record(controller, QStringLiteral("80"), QStringLiteral("0000"),
                      QStringLiteral("000000"));
    }
    // A comment line that reads back as a W line in the context of the boxes.
    ScriptBuilder &writeLine(quint16 address, quint32 data)
    {
        line(QStringLiteral("*W %1, %2").arg(hex(address, 4), hex(data, 6)));
        write(address, data);
        return *this;
    }
    // A comment line that reads back as a C line.
    ScriptBuilder &controllerLine(const QString &controller)
    {
        line(QStringLiteral("*C ") + controller);
        setBox(m_controller, controller, {"B2", "B4", "B6"});
        return *this;
    }
    ScriptBuilder &validate(quint16 address, std::optional<quint32> expected = std::nullopt)
    {
        const quint32 held = value(address);
        const quint32 wanted = expected.value_or(held);
        line(QStringLiteral("*V %1,%2").arg(hex(address, 4), hex(wanted, 6)));
        m_script.frames.append({Frame::Validate, address, held, wanted});
        return *this;
    }
    ScriptBuilder &read(quint16 address)
    {
        line(QStringLiteral("*R ") + hex(address, 4));
        m_script.frames.append({Frame::Read, address, value(address), 0});
        return *this;
    }
    ScriptBuilder &reset()
    {
        line(QStringLiteral("#"));
        m_script.frames.append(Frame{Frame::Reset});
        m_working = m_saved;
        return *this;
    }
    ScriptBuilder &sku(const QString &text)
    {
        line(QStringLiteral("$") + text);
        if (!m_haveSku)
            m_script.sku = text.trimmed();
        m_haveSku = true;
        return *this;
    }
    // A line that means nothing to the module: a comment, or an empty line.
    ScriptBuilder &quiet(const QString &text)
    {
        line(text);
        return *this;
    }
    // A line the interpreter does not understand, or a register operation refuses.
    ScriptBuilder &bad(const QString &text)
    {
        if (text.size() == 14 && !text.startsWith(u'*') && !text.startsWith(u'$'))
            return record(text.left(2), text.mid(2, 2), text.mid(4, 4), text.mid(8));
        line(text);
        m_script.badLine = true;
        return *this;
    }
    ScriptBuilder &byteOrderMark()
    {
        m_script.cfg.prepend("\xEF\xBB\xBF");
        return *this;
    }
    Script script() const { return m_script; }

private:
    using Place = std::tuple<QString, QString, quint16>;

    void line(const QString &text) { m_script.cfg += text.toLatin1() + "\r\n"; }

    // A C or S line: a value of hex digits goes into its box, allowed or not; any other is
    // refused and leaves the box as it was.
    void setBox(QString &box, const QString &value, const QStringList &allowed)
    {
        if (!isHexDigits(value)) {
            m_script.badLine = true;
            return;
        }
        box = value.toUpper();
        if (!allowed.contains(box))
            m_script.badLine = true;
    }

    bool contextValid() const
    {
        return QStringList{"B2", "B4", "B6"}.contains(m_controller) &&
               QStringList{"00", "02", "04"}.contains(m_specialFunction);
    }

    void write(quint16 address, quint32 data)
    {
        if (!contextValid()) {
            m_script.badLine = true;
            return;
        }
        m_script.frames.append({Frame::Write, address, 0, data});
        m_working[{m_controller, m_specialFunction, address}] = data;
    }

    // A register never written holds its controller byte, then its address with the
    // special function in the top nibble.
    quint32 value(quint16 address) const
    {
        const Place place{m_controller, m_specialFunction, address};
        if (m_working.contains(place))
            return m_working[place];
        const quint32 controller = m_controller.toUInt(nullptr, 16);
        const quint32 specialFunction = m_specialFunction.toUInt(nullptr, 16);
        return (controller << 16) | ((address ^ (specialFunction << 12)) & 0xFFFF);
    }

    Script m_script;
    std::optional<QString> m_lastController;
    std::optional<QString> m_lastSpecialFunction;
    QString m_controller = QStringLiteral("B2");
    QString m_specialFunction = QStringLiteral("00");
    QMap<Place, quint32> m_working;
    QMap<Place, quint32> m_saved;
    bool m_haveSku = false;
};

const QList<quint16> Addresses{0x0010, 0x0020, 0x01FF, 0x0100};
const QStringList Controllers{"B2", "B4", "B6"};
const QStringList SpecialFunctions{"00", "02"};
// Lines the interpreter or a register operation refuses, the refused W lines among them.
const QStringList BadLines{"X 12",    "*C ZZ",           "B4000010ZZZZZZ", "B4000010-12345",
                           "*V 01FF", "KM<i>9</i>&\"xy", "*R G1",          "?"};

QString skuText(QRandomGenerator &random)
{
    static const QString characters = QStringLiteral("ABCDEFGHKMQRTVXZ0123456789-");
    const int length = random.bounded(21);
    QString text;
    for (int i = 0; i < length; ++i)
        text += characters[random.bounded(int(characters.size()))];
    // Sometimes with the blank that "$ KM220-A-REV3" has after the "$".
    if (!text.isEmpty() && random.bounded(3) == 0)
        text[0] = u' ';
    return text;
}

Script generatedScript(QRandomGenerator &random)
{
    ScriptBuilder builder;
    if (random.bounded(8) == 0)
        builder.byteOrderMark();
    if (random.bounded(2) == 0)
        builder.sku(skuText(random));
    const auto address = [&] { return Addresses[random.bounded(int(Addresses.size()))]; };
    const int lines = 1 + random.bounded(7);
    for (int i = 0; i < lines; ++i) {
        const int pick = random.bounded(100);
        if (pick < 30) {
            builder.record(Controllers[random.bounded(int(Controllers.size()))],
                           SpecialFunctions[random.bounded(int(SpecialFunctions.size()))],
                           hex(address(), 4), hex(random.bounded(0x1000000), 6));
        } else if (pick < 52) {
            // Mostly what the register holds; sometimes not.
            builder.validate(address(), random.bounded(4) == 0
                                            ? std::optional<quint32>(random.bounded(0x1000000))
                                            : std::nullopt);
        } else if (pick < 62) {
            builder.read(address());
        } else if (pick < 65) {
            builder.reset();
        } else if (pick < 68) {
            builder.save(Controllers[random.bounded(int(Controllers.size()))]);
        } else if (pick < 74) {
            builder.sku(skuText(random));
        } else if (pick < 86) {
            const QStringList quiet{"** note", "*", "", "*      W   Write  W 01FF, 000000"};
            builder.quiet(quiet[random.bounded(int(quiet.size()))]);
        } else if (pick < 90) {
            builder.controllerLine(Controllers[random.bounded(int(Controllers.size()))]);
        } else {
            builder.bad(BadLines[random.bounded(int(BadLines.size()))]);
        }
    }
    return builder.script();
}

Fault generatedFault(QRandomGenerator &random, const Script &script)
{
    // Counted for a test (probe and reset first), so that every point along the
    // script is met; a run meets the same points one frame earlier.
    const int frames = 2 + int(script.frames.size());
    const quint16 address = Addresses[random.bounded(int(Addresses.size()))];
    switch (random.bounded(8)) {
    case 0:
        return fault(Fault::None);
    case 1:
        return fault(Fault::Silent);
    case 2:
        return fault(Fault::MuteAfter, 1 + random.bounded(frames));
    case 3:
        return fault(Fault::NoReplyAt, 0, address);
    case 4:
        return fault(Fault::ShortReplies);
    case 5:
        return fault(Fault::ExtraBytes);
    case 6:
        return fault(Fault::HangupAfter, 1 + random.bounded(frames));
    default:
        return fault(Fault::Corrupt, 0, address);
    }
}

} // namespace

QList<Case> generateCases(quint32 seed, int count)
{
    QRandomGenerator random(seed);
    QList<Case> cases;
    for (int i = 0; i < count; ++i) {
        Case c;
        c.number = i + 1;
        c.script = generatedScript(random);
        c.fault = generatedFault(random, c.script);
        c.name = QStringLiteral("generated %1").arg(c.number);
        cases.append(c);
    }
    return cases;
}

QList<Case> namedCases()
{
    QList<Case> cases;
    const auto add = [&](const char *name, const Script &script, const Fault &fault) {
        cases.append({int(cases.size()) + 1, QString::fromLatin1(name), script, fault});
    };
    // The write and its check that the cases carry after their own lines.
    const auto checked = [](ScriptBuilder builder) {
        return builder.record("B4", "00", "01FF", "123456").validate(0x01FF);
    };
    // 1. A first line of 14 characters that is no register record, or an SKU of that
    // length: the first is refused, the second is an SKU.
    add("lines not understood", checked(ScriptBuilder().bad("KM<i>9</i>&\"xy")).script(),
        fault(Fault::None));
    add("14-character SKU line", checked(ScriptBuilder().sku("KM<i>9</i>&\"x")).script(),
        fault(Fault::None));
    // 2. An SKU of exactly 12 characters.
    add("12-character SKU", checked(ScriptBuilder().sku(" KM220-A-REV3")).script(),
        fault(Fault::None));
    // 3. The module lost after the V line, before the R line (C, S, W, V, R).
    add("module lost in the middle", checked(ScriptBuilder()).read(0x0010).script(),
        fault(Fault::HangupAfter, 4));
    // 4. An R line that gets no reply.
    add("R line without a reply", checked(ScriptBuilder()).read(0x0010).script(),
        fault(Fault::NoReplyAt, 0, 0x0010));
    // 5. A UTF-8 byte-order mark before "C B4": the W goes to B4, where the V finds it.
    add("byte-order mark",
        ScriptBuilder()
            .byteOrderMark()
            .controllerLine("B4")
            .writeLine(0x01FF, 0xFF)
            .validate(0x01FF)
            .script(),
        fault(Fault::None));
    // A UTF-16 file: refused whole.
    Script utf16;
    const QString text = QStringLiteral("B40001FF123456\r\n*V 01FF,123456\r\n");
    utf16.cfg = QByteArray("\xFF\xFE") +
                QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    utf16.unreadable = true;
    add("UTF-16 file", utf16, fault(Fault::None));
    // The refused W lines of a test.
    for (const char *refused : {"B4000010ZZZZZZ", "B4000010-12345", "*C ZZ"})
        add(refused,
            ScriptBuilder()
                .record("B4", "00", "01FF", "123456")
                .bad(refused)
                .validate(0x01FF)
                .script(),
            fault(Fault::None));
    return cases;
}

} // namespace VerdictOracle
