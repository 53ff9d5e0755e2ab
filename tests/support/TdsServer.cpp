/*
 * Serves TDS 7.1 to 7.4 on a loopback port for tests, with one thread and one TTdsEngine for each
 * client, over TTdsLink. The constructor loads the TLS certificate, runs the setup scripts on the
 * database file and starts listening. Serve accepts clients, and Session runs pre-login, optional
 * TLS, LOGIN7 and then the request loop. Each request (SQL batch, RPC calls, transaction manager,
 * attention) is decoded, recorded for the test under FMutex and handed to TConversation. The
 * engine's TTdsItem answers are encoded into tokens by Encode and the Put helpers, and the
 * per-thread tVersion chosen at login steers every encoding that differs between versions.
 */
#include "TdsServer.h"

#include "TdsEngine.h"
#include "TdsLink.h"

#include "platform/text/Windows1252.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimeZone>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>

namespace TestSupport {

namespace {

// The TDS version of the session this thread serves (as LOGINACK says it):
// before 7.2 a user type is 16-bit, a row count 32-bit and requests carry no
// ALL_HEADERS.
thread_local quint32 tVersion = 0x74000004;

bool Tds72()
{
    // Compares the whole 32-bit version, so any value from 0x72000000 up counts as 7.2 or later
    // and 7.1's 0x71000001 does not.
    return tVersion >= 0x72000000;
}

// SQL_Latin1_General_CP1_CI_AS: LCID 0x0409, case-blind, sort id 52 (Windows-1252).
const QByteArray CCollation = QByteArray::fromHex("0904d00034");

// ------------------------------------------------------------------ writing

void PutU8(QByteArray &B, int V)
{
    // Keeps only the low byte of V; 300 writes 44.
    B.append(char(V & 0xff));
}

void PutU16(QByteArray &B, int V)
{
    // Little-endian like every Put helper here: 0x1234 gives 0x34 then 0x12.
    B.append(char(V & 0xff)).append(char((V >> 8) & 0xff));
}

void PutU32(QByteArray &B, quint32 V)
{
    // Low byte first, the same order TReader::Uint reads back.
    for (int i = 0; i < 4; ++i)
        B.append(char((V >> (8 * i)) & 0xff));
}

void PutU64(QByteArray &B, quint64 V)
{
    for (int i = 0; i < 8; ++i)
        B.append(char((V >> (8 * i)) & 0xff));
}

void PutBVarchar(QByteArray &B, const QString &AText)
{
    // The count is in UTF-16 code units, not bytes, and only its low byte is written.
    PutU8(B, int(AText.size()));
    B.append(Ucs2(AText));
}

void PutUsVarchar(QByteArray &B, const QString &AText)
{
    // Same as PutBVarchar with a 16-bit count, for texts such as message bodies.
    PutU16(B, int(AText.size()));
    B.append(Ucs2(AText));
}

// Takes one UTF-16 unit at a time; each unit that Windows1252::Fits rejects becomes one '?'.
QByteArray Cp1252(const QString &AText)
{
    QByteArray bytes;
    for (QChar c : AText)
        bytes += Windows1252::Fits(c) ? Windows1252::Encode(QStringView(&c, 1)) : QByteArray("?");
    return bytes;
}

// A T-SQL type taken apart.
struct TType
{
    // Lower-case name without arguments, for example nvarchar for NVARCHAR(50).
    QString Base;
    int Length = -1; // -1 none, 0 max
    // Precision and Scale serve decimal and numeric; ParseType also puts the fractional digits of
    // datetime2 and time in Scale.
    int Precision = 18, Scale = 0;
};

// Lower-cases the type, splits it at the first '(' and reads up to two arguments. 'decimal(10, 2)'
// gives Base decimal, Length 10, Precision 10, Scale 2, and 'varchar(max)' gives Length 0. Aliases
// are then mapped to types the wire code knows, lengths are bounded, and types are adjusted to
// what the session's TDS version can carry.
TType ParseType(const QString &AType)
{
    TType t;
    const QString type = AType.trimmed().toLower();
    const qsizetype paren = type.indexOf(QLatin1Char('('));
    t.Base = (paren < 0 ? type : type.left(paren)).trimmed();
    if (paren >= 0) {
        // Everything after '(' with ')' removed, split at commas. A missing second argument reads
        // as 0 through value().
        const QStringList args = type.mid(paren + 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
        if (args.value(0).trimmed() == QLatin1String("max"))
            t.Length = 0;
        else
            t.Length = args.value(0).trimmed().toInt();
        // The first argument is copied into Precision for every type, but only decimal and numeric
        // read it.
        t.Precision = t.Length > 0 ? t.Length : 18;
        t.Scale = args.value(1).trimmed().toInt();
    }
    // sysname and uniqueidentifier travel as fixed-size nvarchar texts of 128 and 36 characters.
    if (t.Base == QLatin1String("sysname")) {
        t.Base = QStringLiteral("nvarchar");
        t.Length = 128;
    }
    if (t.Base == QLatin1String("uniqueidentifier")) {
        t.Base = QStringLiteral("nvarchar");
        t.Length = 36;
    }
    // text, ntext and image first become their (max) forms, so one version check below can turn
    // them back for clients older than 7.2.
    if (t.Base == QLatin1String("text"))
        t = TType{QStringLiteral("varchar"), 0};
    else if (t.Base == QLatin1String("ntext"))
        t = TType{QStringLiteral("nvarchar"), 0};
    else if (t.Base == QLatin1String("image"))
        t = TType{QStringLiteral("varbinary"), 0};
    // A missing length means 1, and a length beyond the type's largest means max (0). 'varchar'
    // gives 1 and 'varchar(9000)' gives 0; the n-types stop at 4000.
    if ((t.Base == QLatin1String("varchar") || t.Base == QLatin1String("char")) && (t.Length < 0 || t.Length > 8000))
        t.Length = t.Length < 0 ? 1 : 0;
    if ((t.Base == QLatin1String("nvarchar") || t.Base == QLatin1String("nchar")) && (t.Length < 0 || t.Length > 4000))
        t.Length = t.Length < 0 ? 1 : 0;
    if ((t.Base == QLatin1String("varbinary") || t.Base == QLatin1String("binary"))
        && (t.Length < 0 || t.Length > 8000))
        t.Length = t.Length < 0 ? 1 : 0;
    if ((t.Base == QLatin1String("decimal") || t.Base == QLatin1String("numeric")) && paren < 0) {
        t.Precision = 18;
        t.Scale = 0;
    }
    // Without an argument the scale is 7. With one, the first argument is the scale, so 'time(3)'
    // gives Scale 3 and 'datetime2(0)' gives 0.
    if ((t.Base == QLatin1String("datetime2") || t.Base == QLatin1String("time")) && paren < 0)
        t.Scale = 7;
    else if (t.Base == QLatin1String("datetime2") || t.Base == QLatin1String("time"))
        t.Scale = t.Length;
    // What older clients know instead: text, ntext and image for the (max)
    // types (before 7.2), text for dates and times (before 7.3).
    if (!Tds72() && t.Length == 0) {
        if (t.Base == QLatin1String("varchar"))
            t.Base = QStringLiteral("text");
        else if (t.Base == QLatin1String("nvarchar"))
            t.Base = QStringLiteral("ntext");
        else if (t.Base == QLatin1String("varbinary"))
            t.Base = QStringLiteral("image");
    }
    // Clients before 7.3 get these as nvarchar(27), room for 'yyyy-MM-dd hh:mm:ss.fffffff', which
    // is exactly 27 characters.
    if (tVersion < 0x73000000
        && (t.Base == QLatin1String("date") || t.Base == QLatin1String("datetime2") || t.Base == QLatin1String("time")))
        t = TType{QStringLiteral("nvarchar"), 27};
    return t;
}

bool IsLegacyText(const TType &T)
{
    // Can only be true after ParseType turned a (max) type back into its old name for a pre-7.2
    // client.
    return T.Base == QLatin1String("text") || T.Base == QLatin1String("ntext") || T.Base == QLatin1String("image");
}

int DecimalBytes(int APrecision)
{
    // Storage size including the sign byte: 1-9 digits take 5 bytes, 10-19 take 9, 20-28 take 13,
    // more take 17.
    return APrecision <= 9 ? 5 : APrecision <= 19 ? 9 : APrecision <= 28 ? 13 : 17;
}

int TimeBytes(int AScale)
{
    // Bytes of a time part by fractional digits: scale 0-2 takes 3, 3-4 takes 4, 5-7 takes 5.
    return AScale <= 2 ? 3 : AScale <= 4 ? 4 : 5;
}

bool IsPlp(const TType &T)
{
    // The (max) variable types travel as partially length-prefixed values (PutPlp) rather than
    // with a 16-bit length.
    return T.Length == 0
           && (T.Base == QLatin1String("varchar") || T.Base == QLatin1String("nvarchar")
               || T.Base == QLatin1String("varbinary"));
}

// TYPE_INFO of a result column or return value.
void PutTypeInfo(QByteArray &B, const TType &T)
{
    // Writes the type byte and its length, precision or collation. PutValue's output must match
    // the shape declared here. Integers, bit, float, money and datetime use the nullable
    // variable-size forms, whose NULL is a zero length byte.
    const QString &b = T.Base;
    if (b == QLatin1String("int") || b == QLatin1String("bigint") || b == QLatin1String("smallint")
        || b == QLatin1String("tinyint")) {
        PutU8(B, 0x26);
        PutU8(B, b == QLatin1String("int")        ? 4
                 : b == QLatin1String("bigint")   ? 8
                 : b == QLatin1String("smallint") ? 2
                                                  : 1);
    } else if (b == QLatin1String("bit")) {
        PutU8(B, 0x68);
        PutU8(B, 1);
    } else if (b == QLatin1String("float") || b == QLatin1String("real")) {
        PutU8(B, 0x6D);
        PutU8(B, b == QLatin1String("real") ? 4 : 8);
    } else if (b == QLatin1String("money") || b == QLatin1String("smallmoney")) {
        // smallmoney is declared with 8 bytes like money, because PutValue always writes money
        // values in 8.
        PutU8(B, 0x6E);
        PutU8(B, 8);
    } else if (b == QLatin1String("decimal") || b == QLatin1String("numeric")) {
        PutU8(B, b == QLatin1String("decimal") ? 0x6A : 0x6C);
        PutU8(B, DecimalBytes(T.Precision));
        PutU8(B, T.Precision);
        PutU8(B, T.Scale);
    } else if (b == QLatin1String("datetime") || b == QLatin1String("smalldatetime")) {
        PutU8(B, 0x6F);
        PutU8(B, 8);
    } else if (b == QLatin1String("date")) {
        PutU8(B, 0x28);
    } else if (b == QLatin1String("datetime2") || b == QLatin1String("time")) {
        PutU8(B, b == QLatin1String("time") ? 0x29 : 0x2A);
        PutU8(B, T.Scale);
    } else if (b == QLatin1String("varchar") || b == QLatin1String("char")) {
        // Fixed char only when it has a length. A length of 0 is declared as 0xFFFF, the marker of
        // the PLP form that PutValue then uses.
        PutU8(B, b == QLatin1String("char") && T.Length ? 0xAF : 0xA7);
        PutU16(B, T.Length ? T.Length : 0xFFFF);
        B.append(CCollation);
    } else if (b == QLatin1String("nvarchar") || b == QLatin1String("nchar")) {
        PutU8(B, b == QLatin1String("nchar") && T.Length ? 0xEF : 0xE7);
        // The maximum is in bytes, twice the characters: nvarchar(100) declares 200.
        PutU16(B, T.Length ? 2 * T.Length : 0xFFFF);
        B.append(CCollation);
    } else if (b == QLatin1String("varbinary") || b == QLatin1String("binary")) {
        PutU8(B, b == QLatin1String("binary") && T.Length ? 0xAD : 0xA5);
        PutU16(B, T.Length ? T.Length : 0xFFFF);
    } else if (IsLegacyText(T)) {
        PutU8(B, b == QLatin1String("text") ? 0x23 : b == QLatin1String("ntext") ? 0x63 : 0x22);
        // The old text types declare a 4-byte maximum; each value then carries its own text
        // pointer (see PutValue).
        PutU32(B, b == QLatin1String("ntext") ? 0x7FFFFFFEu : 0x7FFFFFFFu);
        // Only the character types carry a collation; image has none.
        if (b != QLatin1String("image"))
            B.append(CCollation);
    } else {
        // Anything else travels as text.
        PutTypeInfo(B, TType{QStringLiteral("nvarchar"), 4000});
    }
}

bool Known(const QString &ABase)
{
    // The base names PutValue encodes. Any other name is sent as text in nvarchar(4000), matching
    // PutTypeInfo's fallback.
    static const QStringList known = {
        QStringLiteral("int"),           QStringLiteral("bigint"),  QStringLiteral("smallint"),
        QStringLiteral("tinyint"),       QStringLiteral("bit"),     QStringLiteral("float"),
        QStringLiteral("real"),          QStringLiteral("money"),   QStringLiteral("smallmoney"),
        QStringLiteral("decimal"),       QStringLiteral("numeric"), QStringLiteral("datetime"),
        QStringLiteral("smalldatetime"), QStringLiteral("date"),    QStringLiteral("datetime2"),
        QStringLiteral("time"),          QStringLiteral("varchar"), QStringLiteral("char"),
        QStringLiteral("nvarchar"),      QStringLiteral("nchar"),   QStringLiteral("varbinary"),
        QStringLiteral("binary"),        QStringLiteral("text"),    QStringLiteral("ntext"),
        QStringLiteral("image"),
    };
    return known.contains(ABase);
}

QDateTime ToDateTime(const QVariant &AValue)
{
    // A QDate is taken at midnight UTC. Text is parsed with its fraction cut or padded to
    // milliseconds: '10:00:00.1234567' becomes '.123' and '.5' becomes '.500'.
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime();
    if (AValue.typeId() == QMetaType::QDate)
        return AValue.toDate().startOfDay(QTimeZone::utc());
    // An ISO 'T' separator becomes a blank so one set of formats serves both spellings.
    QString s = AValue.toString().trimmed().replace(QLatin1Char('T'), QLatin1Char(' '));
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot > 0)
        s = s.left(dot + 4).leftJustified(dot + 4, QLatin1Char('0'));
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        QDateTime value = QDateTime::fromString(s, QLatin1String(format));
        if (value.isValid()) {
            // The parsed wall-clock time is labelled UTC without being shifted, so what was
            // written is what is sent.
            value.setTimeZone(QTimeZone::utc());
            return value;
        }
    }
    // An invalid result is sent as NULL by PutValue.
    return QDateTime();
}

// A date and its time of day in units of 100 ns, datetime2(7)'s own, from a
// QDateTime or a text "yyyy-MM-dd[ HH:mm[:ss[.fffffff]]]" (or a time alone).
bool Ticks(const QVariant &AValue, QDate &ADate, qint64 &ATicks)
{
    // Defaults used when the value gives only a time: the base date here and no time of day.
    ADate = QDate(1900, 1, 1);
    ATicks = 0;
    if (AValue.typeId() == QMetaType::QDateTime) {
        ADate = AValue.toDateTime().date();
        // QDateTime keeps only milliseconds, so these ticks are always multiples of 10000.
        ATicks = qint64(AValue.toDateTime().time().msecsSinceStartOfDay()) * 10000;
        return ADate.isValid();
    }
    if (AValue.typeId() == QMetaType::QDate) {
        ADate = AValue.toDate();
        return ADate.isValid();
    }
    static const QRegularExpression form(QStringLiteral(
        "^\\s*(?:(\\d{4})-(\\d\\d)-(\\d\\d))?[ T]?(?:(\\d\\d?):(\\d\\d)(?::(\\d\\d)(?:\\.(\\d{1,9}))?)?)?\\s*$"));
    const auto match = form.match(AValue.toString());
    // A text that matches the pattern but has neither date nor time, such as a blank one, is
    // refused.
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(4).isEmpty()))
        return false;
    if (!match.captured(1).isEmpty())
        ADate = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The fraction is padded to seven digits, so '.5' gives 5000000 ticks and '.123' gives
    // 1230000.
    const QString fraction = match.captured(7).leftJustified(7, QLatin1Char('0'));
    // For example, 01:02:03.5 gives (62 * 60 + 3) * 10^7 + 5000000 = 37235000000 ticks.
    ATicks = ((qint64(match.captured(4).toInt()) * 60 + match.captured(5).toInt()) * 60 + match.captured(6).toInt())
                 * 10000000
             + fraction.left(7).toLongLong();
    // An eighth digit and beyond round.
    if (fraction.size() > 7 && fraction.at(7) >= QLatin1Char('5'))
        ++ATicks;
    // An impossible date such as month 13 gives false, and PutValue then sends NULL.
    return ADate.isValid();
}

// A datetime2 or time value as text, with all seven digits unless they are
// whole milliseconds (then a QDateTime, as before).
QVariant FromTicks(const QDate &ADate, qint64 ATicks, bool ADate2)
{
    // Whole-millisecond datetime2 values return a QDateTime. Everything else is text with seven
    // fractional digits: ticks 37235000001 give '01:02:03.5000001'. A time (ADate2 false) is
    // always text.
    const QTime time = QTime(0, 0).addMSecs(int(ATicks / 10000));
    if (ADate2 && ATicks % 10000 == 0)
        return QDateTime(ADate, time, QTimeZone::utc());
    const QString digits = QStringLiteral("%1").arg(ATicks % 10000000, 7, 10, QLatin1Char('0'));
    const QString text = time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.') + digits;
    return ADate2 ? ADate.toString(QStringLiteral("yyyy-MM-dd ")) + text : text;
}

// Decimals of up to 38 digits need 128 bits (a GCC extension).
__extension__ typedef unsigned __int128 TMagnitude;

// A decimal value scaled to AScale digits: its magnitude and sign.
bool ScaledDecimal(const QVariant &AValue, int AScale, TMagnitude &AMagnitude, bool &ANegative)
{
    // Works on text to avoid binary rounding. A double is first printed with AScale decimals;
    // other values are taken as written, and extra fraction digits are cut, not rounded. '12.345'
    // at scale 2 gives whole 12, fraction '34', magnitude 1234.
    QString text = AValue.typeId() == QMetaType::Double ? QString::number(AValue.toDouble(), 'f', AScale)
                                                        : AValue.toString().trimmed();
    ANegative = text.startsWith(QLatin1Char('-'));
    if (ANegative || text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    // Exponent forms such as '1.5e3' are printed again as fixed decimals through double.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        text = QString::number(text.toDouble(), 'f', AScale);
    const QString whole = text.section(QLatin1Char('.'), 0, 0);
    QString fraction = text.section(QLatin1Char('.'), 1).left(AScale);
    fraction = fraction.leftJustified(AScale, QLatin1Char('0'));
    AMagnitude = 0;
    for (QChar c : QString(whole + fraction)) {
        // Any other character stops the conversion with false.
        if (!c.isDigit())
            return false;
        AMagnitude = AMagnitude * 10 + unsigned(c.digitValue());
    }
    return true;
}

void PutPlp(QByteArray &B, const QByteArray &AData)
{
    // Total length in 8 bytes, the data as one chunk with a 4-byte length, then a zero chunk that
    // ends the value. An empty value sends only the total and the terminator.
    PutU64(B, quint64(AData.size()));
    if (!AData.isEmpty()) {
        PutU32(B, quint32(AData.size()));
        B.append(AData);
    }
    PutU32(B, 0);
}

// A value of a column of type T.
void PutValue(QByteArray &B, const TType &T, const QVariant &AValue)
{
    // Each branch writes the form PutTypeInfo declared for the same TType, so the two must change
    // together. Null covers both an invalid and a null QVariant.
    const QString &b = T.Base;
    const bool null = !AValue.isValid() || AValue.isNull();
    // Unknown types go as their text in nvarchar(4000), as PutTypeInfo declared them.
    if (!Known(b))
        return PutValue(B, TType{QStringLiteral("nvarchar"), 4000}, null ? QVariant() : QVariant(AValue.toString()));
    if (IsLegacyText(T)) {
        // Legacy text: NULL is a zero pointer length. A value has a 16-byte text pointer, an
        // 8-byte timestamp and then a 4-byte data length.
        if (null) {
            PutU8(B, 0);
            return;
        }
        const QByteArray data = b == QLatin1String("image")   ? AValue.toByteArray()
                                : b == QLatin1String("ntext") ? Ucs2(AValue.toString())
                                                              : Cp1252(AValue.toString());
        PutU8(B, 16);
        B.append(QByteArray(16, char(0x01))); // text pointer
        B.append(QByteArray(8, char(0x00))); // timestamp
        PutU32(B, quint32(data.size()));
        B.append(data);
        return;
    }
    if (IsPlp(T)) {
        if (null) {
            // A PLP NULL is an all-ones total length.
            PutU64(B, ~quint64(0));
            return;
        }
        if (b == QLatin1String("varchar"))
            PutPlp(B, Cp1252(AValue.toString()));
        else if (b == QLatin1String("nvarchar"))
            PutPlp(B, Ucs2(AValue.toString()));
        else
            PutPlp(B, AValue.toByteArray());
        return;
    }
    if (b == QLatin1String("varchar") || b == QLatin1String("char") || b == QLatin1String("nvarchar")
        || b == QLatin1String("nchar") || b == QLatin1String("varbinary") || b == QLatin1String("binary")) {
        if (null) {
            // For the short variable types a length of 0xFFFF marks NULL.
            PutU16(B, 0xFFFF);
            return;
        }
        QByteArray data;
        // The binary types take raw bytes, the n-types UTF-16, and the others Windows-1252 bytes.
        if (b.endsWith(QLatin1String("binary")))
            data = AValue.toByteArray();
        else if (b.startsWith(QLatin1Char('n')))
            data = Ucs2(AValue.toString());
        else
            data = Cp1252(AValue.toString());
        PutU16(B, int(data.size()));
        B.append(data);
        return;
    }
    // All remaining types use a nullable form whose NULL is a zero length byte.
    if (null) {
        PutU8(B, 0);
        return;
    }
    if (b == QLatin1String("int") || b == QLatin1String("bigint") || b == QLatin1String("smallint")
        || b == QLatin1String("tinyint")) {
        const int size = b == QLatin1String("int")        ? 4
                         : b == QLatin1String("bigint")   ? 8
                         : b == QLatin1String("smallint") ? 2
                                                          : 1;
        // Text values are parsed as whole numbers. Only the low size bytes are written, low first.
        const qint64 v = AValue.typeId() == QMetaType::QString ? AValue.toString().toLongLong() : AValue.toLongLong();
        PutU8(B, size);
        for (int i = 0; i < size; ++i)
            B.append(char((quint64(v) >> (8 * i)) & 0xff));
    } else if (b == QLatin1String("bit")) {
        PutU8(B, 1);
        // True for the text 'true' or for any nonzero number.
        PutU8(B, AValue.toString() == QLatin1String("true") || AValue.toLongLong() != 0 ? 1 : 0);
    } else if (b == QLatin1String("float") || b == QLatin1String("real")) {
        if (b == QLatin1String("real")) {
            // real sends the 4 bytes of a single-precision float, float the 8 bytes of a double.
            const float f = AValue.toFloat();
            quint32 bits;
            memcpy(&bits, &f, 4);
            PutU8(B, 4);
            PutU32(B, bits);
        } else {
            const double d = AValue.toDouble();
            quint64 bits;
            memcpy(&bits, &d, 8);
            PutU8(B, 8);
            PutU64(B, bits);
        }
    } else if (b == QLatin1String("money") || b == QLatin1String("smallmoney")) {
        TMagnitude magnitude = 0;
        bool negative = false;
        // The value is scaled by 10^4 into a 64-bit integer and sent high half first: 1.5 gives
        // 15000, written as 0 then 15000.
        ScaledDecimal(AValue, 4, magnitude, negative);
        const qint64 v = negative ? -qint64(magnitude) : qint64(magnitude);
        PutU8(B, 8);
        PutU32(B, quint32(quint64(v) >> 32));
        PutU32(B, quint32(quint64(v) & 0xffffffffu));
    } else if (b == QLatin1String("decimal") || b == QLatin1String("numeric")) {
        TMagnitude magnitude = 0;
        bool negative = false;
        // A sign byte (1 positive, 0 negative), then the magnitude little-endian in the remaining
        // bytes. 12.34 at scale 2 is 1234 in 8 bytes for precision 18.
        ScaledDecimal(AValue, T.Scale, magnitude, negative);
        const int size = DecimalBytes(T.Precision);
        PutU8(B, size);
        PutU8(B, negative ? 0 : 1);
        for (int i = 0; i < size - 1; ++i)
            B.append(char(quint8(magnitude >> (8 * i))));
    } else if (b == QLatin1String("datetime") || b == QLatin1String("smalldatetime")) {
        const QDateTime value = ToDateTime(AValue);
        if (!value.isValid())
            return PutU8(B, 0);
        // Days from the base date, negative before it, and three-hundredths of a second since
        // midnight: 12:00:00.500 is 43200500 ms * 0.3 = 12960150.
        const qint64 days = QDate(1900, 1, 1).daysTo(value.date());
        const qint64 ticks = std::llround(value.time().msecsSinceStartOfDay() * 0.3);
        PutU8(B, 8);
        PutU32(B, quint32(qint32(days)));
        PutU32(B, quint32(ticks));
    } else if (b == QLatin1String("date")) {
        const QDateTime value = ToDateTime(AValue);
        if (!value.isValid())
            return PutU8(B, 0);
        // Days since the first day of year 1, in 3 bytes.
        const qint64 days = QDate(1, 1, 1).daysTo(value.date());
        PutU8(B, 3);
        for (int i = 0; i < 3; ++i)
            B.append(char((days >> (8 * i)) & 0xff));
    } else if (b == QLatin1String("datetime2") || b == QLatin1String("time")) {
        QDate date;
        qint64 ticks = 0;
        if (!Ticks(AValue, date, ticks))
            return PutU8(B, 0);
        // Units of the column's scale, rounded as SQL Server rounds.
        qint64 power = 1;
        // power is 10^(7 - scale), so scale 3 divides ticks by 10000 rounding half up; 5000 ticks
        // (0.5 ms) become 1 unit.
        for (int i = T.Scale; i < 7; ++i)
            power *= 10;
        quint64 units = quint64((ticks + power / 2) / power);
        const quint64 day = quint64(864000000000 / power);
        // Rounding up near midnight can reach a whole day. The time then wraps to 0 and the date
        // moves on by one.
        if (units >= day) {
            units -= day;
            date = date.addDays(1);
        }
        const QDateTime value(date, QTime(0, 0), QTimeZone::utc());
        const int timeBytes = TimeBytes(T.Scale);
        const bool withDate = b == QLatin1String("datetime2");
        // The length byte covers the time bytes, plus 3 for datetime2's date.
        PutU8(B, timeBytes + (withDate ? 3 : 0));
        for (int i = 0; i < timeBytes; ++i)
            B.append(char((units >> (8 * i)) & 0xff));
        if (withDate) {
            const qint64 days = QDate(1, 1, 1).daysTo(value.date());
            for (int i = 0; i < 3; ++i)
                B.append(char((days >> (8 * i)) & 0xff));
        }
    }
}

QByteArray ColMetadata(const QList<TTdsColumn> &AColumns)
{
    // The column metadata token: a column count, then for each column a user type, flags,
    // TYPE_INFO and name. ParseType and Tds72 read tVersion, so this must be built on the
    // session's own thread.
    QByteArray b;
    PutU8(b, 0x81);
    PutU16(b, int(AColumns.size()));
    for (const TTdsColumn &c : AColumns) {
        // The user type is 4 bytes from 7.2 on and 2 bytes before.
        Tds72() ? PutU32(b, 0) : PutU16(b, 0);
        // Bit 0 is nullable. An identity column gets 0x10 instead of the updatable flag 0x08.
        int flags = c.Nullable ? 0x01 : 0x00;
        if (c.Identity)
            flags |= 0x10;
        else
            flags |= 0x08; // updatable
        PutU16(b, flags);
        const TType type = ParseType(c.Type);
        PutTypeInfo(b, type);
        if (IsLegacyText(type)) {
            // The table name of a text column: one part.
            PutU8(b, 1);
            PutUsVarchar(b, QStringLiteral("t"));
        }
        PutBVarchar(b, c.Name);
    }
    return b;
}

QByteArray Row(const QList<TTdsColumn> &AColumns, const QVariantList &AValues)
{
    QByteArray b;
    // One row token. Columns beyond AValues' end are sent as NULL because value() gives an invalid
    // QVariant there.
    PutU8(b, 0xD1);
    for (int i = 0; i < AColumns.size(); ++i)
        PutValue(b, ParseType(AColumns.at(i).Type), AValues.value(i));
    return b;
}

void PutDone(QByteArray &B, int AToken, int AStatus, int ACommand, qint64 ACount)
{
    PutU8(B, AToken);
    // The count-valid bit 0x10 is set only for a count of 0 or more; a negative count is then sent
    // as 0.
    PutU16(B, AStatus | (ACount >= 0 ? 0x10 : 0));
    PutU16(B, ACommand);
    // The count takes 8 bytes from 7.2 on and 4 bytes before.
    if (Tds72())
        PutU64(B, quint64(qMax<qint64>(0, ACount)));
    else
        PutU32(B, quint32(qMax<qint64>(0, ACount)));
}

void PutMessage(QByteArray &B, const TTdsMessage &AMessage, const QString &AProcedure = QString())
{
    QByteArray body;
    PutU32(body, quint32(AMessage.Number));
    PutU8(body, AMessage.State);
    PutU8(body, AMessage.Class);
    PutUsVarchar(body, AMessage.Text);
    // The server name is always STANDIN and the line number is always 1.
    PutBVarchar(body, QStringLiteral("STANDIN"));
    PutBVarchar(body, AProcedure);
    PutU32(body, 1);
    // Class above 10 goes as an error token (0xAA), lower as an informational one (0xAB). The body
    // length is written before the body.
    PutU8(B, AMessage.Class > 10 ? 0xAA : 0xAB);
    PutU16(B, int(body.size()));
    B.append(body);
}

void PutEnvChange(QByteArray &B, int AType, const QByteArray &ANew, const QByteArray &AOld, bool AText)
{
    QByteArray body;
    PutU8(body, AType);
    // With AText the lengths are in UTF-16 characters (bytes / 2), as for a database name or
    // packet size. Otherwise they are in bytes, as for the collation or a transaction descriptor.
    PutU8(body, int(AText ? ANew.size() / 2 : ANew.size()));
    body.append(ANew);
    PutU8(body, int(AText ? AOld.size() / 2 : AOld.size()));
    body.append(AOld);
    PutU8(B, 0xE3);
    PutU16(B, int(body.size()));
    B.append(body);
}

// The tokens of what the engine answered. AInProc: statements of a
// procedure (DONEINPROC); otherwise of a batch (DONE, the last one final).
// Gives whether an error was among them.
bool Encode(QByteArray &B, const QList<TTdsItem> &AItems, bool AInProc, bool AFinal)
{
    bool error = false;
    bool pendingError = false;
    // lastDone finds the final DONE so that only it goes out without the more bit in a final batch
    // reply.
    int lastDone = -1;
    for (int i = 0; i < AItems.size(); ++i)
        if (AItems.at(i).Kind == TTdsItem::Done)
            lastDone = i;
    for (int i = 0; i < AItems.size(); ++i) {
        const TTdsItem &item = AItems.at(i);
        switch (item.Kind) {
        case TTdsItem::Rows:
            B.append(ColMetadata(item.Columns));
            for (const QVariantList &row : item.Data)
                B.append(Row(item.Columns, row));
            break;
        case TTdsItem::Message:
            PutMessage(B, item.Msg);
            // An error message marks the next DONE as failed (status 0x02) even when that item's
            // own Error flag is false.
            if (item.Msg.Class > 10)
                error = pendingError = true;
            break;
        case TTdsItem::EnvChange:
            PutEnvChange(B, item.EnvType, item.EnvNew, item.EnvOld, item.EnvType == 1);
            break;
        case TTdsItem::Done: {
            int status = (item.Error || pendingError) ? 0x02 : 0;
            pendingError = false;
            // The more bit 0x01 goes on every DONE except the last of a final batch reply. In a
            // procedure every one carries it, because Sp's closing token ends the reply.
            if (AInProc || !AFinal || i != lastDone)
                status |= 0x01;
            PutDone(B, AInProc ? 0xFF : 0xFD, status, item.Command, item.Count);
            break;
        }
        }
    }
    // A final batch reply must end with a DONE, so one is added when the engine gave none.
    if (!AInProc && AFinal && lastDone < 0)
        PutDone(B, 0xFD, pendingError ? 0x02 : 0, 0xC1, -1);
    return error;
}

// ------------------------------------------------------------------ reading

class TReader
{
public:
    // Reads little-endian fields from AData with bounds checks. Reading past the end sets Ok
    // false, jumps to the end and gives zero or empty values, so a parser can read on and check Ok
    // once. FData is only a reference, so AData must outlive the reader.
    explicit TReader(const QByteArray &AData, qsizetype AAt = 0)
        : FData(AData)
        , FAt(AAt)
    {
    }
    bool AtEnd() const { return FAt >= FData.size(); }
    bool Ok() const { return FOk; }
    qsizetype Pos() const { return FAt; }
    quint8 Peek() const { return FAt < FData.size() ? quint8(FData.at(FAt)) : 0; }
    // ABytes is at most 8; 0x34 0x12 read as 2 bytes gives 0x1234.
    quint64 Uint(int ABytes)
    {
        if (FAt + ABytes > FData.size()) {
            FOk = false;
            FAt = FData.size();
            return 0;
        }
        quint64 v = 0;
        for (int i = 0; i < ABytes; ++i)
            v |= quint64(quint8(FData.at(FAt + i))) << (8 * i);
        FAt += ABytes;
        return v;
    }
    QByteArray Bytes(qsizetype ACount)
    {
        // A negative count fails like an overrun.
        if (ACount < 0 || FAt + ACount > FData.size()) {
            FOk = false;
            FAt = FData.size();
            return QByteArray();
        }
        const QByteArray b = FData.mid(FAt, ACount);
        FAt += ACount;
        return b;
    }
    QString Ucs2(qsizetype AChars)
    {
        const QByteArray b = Bytes(AChars * 2);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), b.size() / 2);
    }
    QString BVarchar() { return Ucs2(qsizetype(Uint(1))); }
    QString UsVarchar() { return Ucs2(qsizetype(Uint(2))); }

private:
    const QByteArray &FData;
    qsizetype FAt;
    bool FOk = true;
};

// The PLP value after its 8-byte length; empty and ANull for a NULL.
QByteArray ReadPlp(TReader &R, bool &ANull)
{
    // Collects chunks, each with a 4-byte length, until a zero chunk or a failed read. The 8-byte
    // total is only compared with the NULL marker.
    const quint64 total = R.Uint(8);
    ANull = total == ~quint64(0);
    QByteArray data;
    if (ANull)
        return data;
    for (;;) {
        const quint32 chunk = quint32(R.Uint(4));
        if (chunk == 0 || !R.Ok())
            break;
        data += R.Bytes(chunk);
    }
    return data;
}

// One parameter's TYPE_INFO and value (RPC): its SQL type name and value.
bool ReadParam(TReader &R, QString &AType, QVariant &AValue)
{
    // Reads the type byte, then its TYPE_INFO and value. The type comes back as the T-SQL name the
    // engine expects ('nvarchar(50)', 'decimal(18,2)', 'datetime2(7)') and the value as a
    // QVariant. Money and decimal values come as text to keep their digits. Gives false for an
    // unknown type byte or a short buffer.
    const quint8 type = quint8(R.Uint(1));
    AValue = QVariant();
    const auto fixedInt = [&](int ABytes, const char *AName) {
        AType = QLatin1String(AName);
        const quint64 v = R.Uint(ABytes);
        qint64 s = qint64(v);
        // Sign-extends 2- and 4-byte integers, so 0xFFFE as smallint gives -2; a tinyint stays
        // unsigned.
        if (ABytes < 8 && ABytes > 1 && (v >> (8 * ABytes - 1)) & 1)
            s = qint64(v | (~quint64(0) << (8 * ABytes)));
        AValue = s;
    };
    switch (type) {
    case 0x1F:
        // The NULL type carries no value, so AValue stays invalid.
        AType = QStringLiteral("null");
        return true;
    case 0x30:
        fixedInt(1, "tinyint");
        return R.Ok();
    case 0x34:
        fixedInt(2, "smallint");
        return R.Ok();
    case 0x38:
        fixedInt(4, "int");
        return R.Ok();
    case 0x7F:
        fixedInt(8, "bigint");
        return R.Ok();
    case 0x32:
        AType = QStringLiteral("bit");
        AValue = R.Uint(1) != 0;
        return R.Ok();
    case 0x3E: {
        AType = QStringLiteral("float");
        const quint64 bits = R.Uint(8);
        double d;
        memcpy(&d, &bits, 8);
        AValue = d;
        return R.Ok();
    }
    case 0x3B: {
        AType = QStringLiteral("real");
        const quint32 bits = quint32(R.Uint(4));
        float f;
        memcpy(&f, &bits, 4);
        AValue = double(f);
        return R.Ok();
    }
    case 0x26:
    case 0x68:
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0x24: {
        // Nullable fixed types: first the maximum size, which names the variant (4 means real,
        // smallmoney or smalldatetime), then the actual length, where 0 is NULL.
        const int max = int(R.Uint(1));
        const int length = int(R.Uint(1));
        if (type == 0x26)
            AType = max == 1   ? QStringLiteral("tinyint")
                    : max == 2 ? QStringLiteral("smallint")
                    : max == 4 ? QStringLiteral("int")
                               : QStringLiteral("bigint");
        else if (type == 0x68)
            AType = QStringLiteral("bit");
        else if (type == 0x6D)
            AType = max == 4 ? QStringLiteral("real") : QStringLiteral("float");
        else if (type == 0x6E)
            AType = max == 4 ? QStringLiteral("smallmoney") : QStringLiteral("money");
        else if (type == 0x6F)
            AType = max == 4 ? QStringLiteral("smalldatetime") : QStringLiteral("datetime");
        else
            AType = QStringLiteral("uniqueidentifier");
        if (length == 0)
            return R.Ok();
        const QByteArray data = R.Bytes(length);
        TReader v(data);
        if (type == 0x26) {
            const quint64 raw = v.Uint(length);
            qint64 s = qint64(raw);
            if (length > 1 && length < 8 && (raw >> (8 * length - 1)) & 1)
                s = qint64(raw | (~quint64(0) << (8 * length)));
            AValue = s;
        } else if (type == 0x68) {
            AValue = v.Uint(1) != 0;
        } else if (type == 0x6D) {
            if (length == 4) {
                const quint32 bits = quint32(v.Uint(4));
                float f;
                memcpy(&f, &bits, 4);
                AValue = double(f);
            } else {
                const quint64 bits = v.Uint(8);
                double d;
                memcpy(&d, &bits, 8);
                AValue = d;
            }
        } else if (type == 0x6E) {
            qint64 units;
            if (length == 4) {
                units = qint32(quint32(v.Uint(4)));
            } else {
                const quint64 high = v.Uint(4);
                const quint64 low = v.Uint(4);
                units = qint64((high << 32) | low);
            }
            // Units are ten-thousandths: 15000 gives '1.5000'.
            AValue = QString::number(double(units) / 10000.0, 'f', 4);
        } else if (type == 0x6F) {
            QDateTime value;
            if (length == 4) {
                // smalldatetime: 2-byte days from the base date and minutes since midnight.
                const int days = int(v.Uint(2));
                const int minutes = int(v.Uint(2));
                value = QDateTime(QDate(1900, 1, 1).addDays(days), QTime(0, 0).addSecs(minutes * 60), QTimeZone::utc());
            } else {
                const qint32 days = qint32(quint32(v.Uint(4)));
                const quint32 ticks = quint32(v.Uint(4));
                // datetime ticks are three-hundredths of a second: 12960150 / 0.3 = 43200500 ms.
                value = QDateTime(QDate(1900, 1, 1).addDays(days), QTime(0, 0).addMSecs(int(std::llround(ticks / 0.3))),
                                  QTimeZone::utc());
            }
            AValue = value;
        } else {
            // A uniqueidentifier is kept as the hex of its 16 bytes in wire order.
            AValue = data.toHex();
        }
        return R.Ok();
    }
    case 0x6A:
    case 0x6C: {
        // Skips the size byte. Precision and scale follow, then the value's length (0 for NULL)
        // and its sign byte.
        R.Uint(1);
        const int precision = int(R.Uint(1));
        const int scale = int(R.Uint(1));
        AType = QStringLiteral("%1(%2,%3)")
                    .arg(type == 0x6A ? QStringLiteral("decimal") : QStringLiteral("numeric"))
                    .arg(precision)
                    .arg(scale);
        const int length = int(R.Uint(1));
        if (length == 0)
            return R.Ok();
        const bool positive = R.Uint(1) == 1;
        TMagnitude magnitude = 0;
        const QByteArray data = R.Bytes(length - 1);
        // The magnitude bytes are little-endian, so they are folded in from the last one.
        for (int i = int(data.size()) - 1; i >= 0; --i)
            magnitude = (magnitude << 8) | quint8(data.at(i));
        QString digits;
        do {
            digits.prepend(QChar(u'0' + int(magnitude % 10)));
            magnitude /= 10;
        } while (magnitude > 0);
        // Scale places the point: 1234 at scale 2 gives '12.34', and 5 at scale 2 is padded to
        // '005', giving '0.05'.
        if (scale > 0) {
            digits = digits.rightJustified(scale + 1, QLatin1Char('0'));
            digits.insert(digits.size() - scale, QLatin1Char('.'));
        }
        AValue = QString((positive ? QString() : QStringLiteral("-")) + digits);
        return R.Ok();
    }
    case 0x28: {
        AType = QStringLiteral("date");
        const int length = int(R.Uint(1));
        // Three bytes of days since the first day of year 1; any other length, such as 0 for NULL,
        // leaves the value invalid.
        if (length == 3)
            AValue = QDate(1, 1, 1).addDays(qint64(R.Uint(3)));
        return R.Ok();
    }
    case 0x29:
    case 0x2A:
    case 0x2B: {
        const int scale = int(R.Uint(1));
        AType = QStringLiteral("%1(%2)")
                    .arg(type == 0x29   ? QStringLiteral("time")
                         : type == 0x2A ? QStringLiteral("datetime2")
                                        : QStringLiteral("datetimeoffset"))
                    .arg(scale);
        const int length = int(R.Uint(1));
        if (length == 0)
            return R.Ok();
        // The time arrives in units of the scale and is multiplied up to 100 ns: at scale 3, 1500
        // becomes 15000000 ticks (1.5 s).
        const int timeBytes = TimeBytes(scale);
        // Units of 10^-scale seconds since midnight, kept whole.
        qint64 ticks = qint64(R.Uint(timeBytes));
        for (int i = scale; i < 7; ++i)
            ticks *= 10;
        QDate date(1900, 1, 1);
        if (type != 0x29)
            date = QDate(1, 1, 1).addDays(qint64(R.Uint(3)));
        // datetimeoffset's 2-byte offset is read past and not applied.
        if (type == 0x2B)
            R.Uint(2);
        // A time with no fraction becomes plain 'HH:mm:ss' text; every other value goes through
        // FromTicks.
        AValue = type == 0x29 && ticks % 10000000 == 0
                     ? QVariant(QTime(0, 0).addSecs(int(ticks / 10000000)).toString(QStringLiteral("HH:mm:ss")))
                     : FromTicks(date, ticks, type != 0x29);
        return R.Ok();
    }
    case 0xA7:
    case 0xAF:
    case 0xE7:
    case 0xEF:
    case 0xA5:
    case 0xAD: {
        // 0xFFFF as maximum means a (max) type whose value is PLP. The character types then carry
        // a 5-byte collation, which is skipped.
        const int max = int(R.Uint(2));
        const bool unicode = type == 0xE7 || type == 0xEF;
        const bool binary = type == 0xA5 || type == 0xAD;
        if (!binary)
            R.Bytes(5);
        const QString name = type == 0xA7   ? QStringLiteral("varchar")
                             : type == 0xAF ? QStringLiteral("char")
                             : type == 0xE7 ? QStringLiteral("nvarchar")
                             : type == 0xEF ? QStringLiteral("nchar")
                             : type == 0xA5 ? QStringLiteral("varbinary")
                                            : QStringLiteral("binary");
        // The n-types' maximum is in bytes, so 100 declares nvarchar(50).
        AType = max == 0xFFFF ? name + QStringLiteral("(max)")
                              : QStringLiteral("%1(%2)").arg(name).arg(unicode ? max / 2 : max);
        QByteArray data;
        bool null = false;
        if (max == 0xFFFF) {
            data = ReadPlp(R, null);
        } else {
            const int length = int(R.Uint(2));
            null = length == 0xFFFF;
            if (!null)
                data = R.Bytes(length);
        }
        if (!null)
            AValue = binary ? QVariant(data) : unicode ? QVariant(FromUcs2(data)) : QVariant(Windows1252::Decode(data));
        return R.Ok();
    }
    case 0x23:
    case 0x63:
    case 0x22: {
        // Legacy text: a 4-byte maximum and a collation for the character kinds, then a 4-byte
        // length where all ones means NULL.
        R.Uint(4);
        if (type != 0x22)
            R.Bytes(5);
        AType = type == 0x23   ? QStringLiteral("text")
                : type == 0x63 ? QStringLiteral("ntext")
                               : QStringLiteral("image");
        const quint32 length = quint32(R.Uint(4));
        if (length == 0xFFFFFFFFu)
            return R.Ok();
        const QByteArray data = R.Bytes(length);
        AValue = type == 0x22   ? QVariant(data)
                 : type == 0x63 ? QVariant(FromUcs2(data))
                                : QVariant(Windows1252::Decode(data));
        return R.Ok();
    }
    default:
        return false;
    }
}

QString ProcName(int AId)
{
    static const char *names[] = {nullptr,
                                  "sp_cursor",
                                  "sp_cursoropen",
                                  "sp_cursorprepare",
                                  "sp_cursorexecute",
                                  "sp_cursorprepexec",
                                  "sp_cursorunprepare",
                                  "sp_cursorfetch",
                                  "sp_cursoroption",
                                  "sp_cursorclose",
                                  "sp_executesql",
                                  "sp_prepare",
                                  "sp_execute",
                                  "sp_prepexec",
                                  "sp_prepexecrpc",
                                  "sp_unprepare"};
    // Names for the procedure numbers 1..15 an RPC header can carry. Any other number becomes
    // 'proc#N', which Rpc answers as an unknown procedure.
    return AId > 0 && AId < 16 ? QString::fromLatin1(names[AId]) : QStringLiteral("proc#%1").arg(AId);
}

// The parameter names of a declaration "@P1 varchar(5),@P2 int output".
QStringList DeclaredNames(const QString &ADefinitions)
{
    // Takes the first '@name' of each comma-separated definition at parenthesis depth 0, so the
    // comma in decimal(10,2) starts no new one. '@P1 decimal(10,2),@P2 int output' gives @P1 and
    // @P2.
    static const QRegularExpression name(QStringLiteral("@[\\w@#$]+"));
    QStringList names;
    int depth = 0;
    bool expect = true;
    for (int i = 0; i < ADefinitions.size(); ++i) {
        const QChar c = ADefinitions.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            expect = true;
        else if (c == QLatin1Char('@') && expect) {
            const auto match = name.match(ADefinitions, i);
            names.append(match.captured(0));
            // Skips past the name so that letters inside it are not read again.
            i += int(match.capturedLength()) - 1;
            expect = false;
        }
    }
    return names;
}

struct TRpcParam
{
    // Empty when the client passed the parameter by position.
    QString Name;
    // Status bit 0x01 from the RPC: passed by reference, an output parameter.
    bool Output = false;
    QString Type;
    QVariant Value;
};

} // namespace

// ------------------------------------------------------------------ server

struct TTdsServer::TTls
{
    // A null Context means the server offers no encryption at pre-login.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> Context{nullptr, &SSL_CTX_free};
};

struct TTdsServer::TSession
{
    // Also read by DropConnections under FMutex; -1 once Session has closed it.
    int Fd = -1;
    // Counts up from 1 per server; used to record requests and for the engine's spid, 50 + Number.
    int Number = 0;
    std::thread Thread;
    // Set by the session thread as its very last step, so Serve and the destructor can join it
    // without waiting long.
    std::atomic<bool> Done{false};
};

TTdsServer::TTdsServer(const TOptions &AOptions)
    : FOptions(AOptions)
    , FTls(std::make_unique<TTls>())
{
    // TLS is set up only when both the certificate and the key are given. Otherwise FTls->Context
    // stays null and no client gets encryption.
    if (!FOptions.Certificate.isEmpty() && !FOptions.Key.isEmpty()) {
        FTls->Context.reset(SSL_CTX_new(TLS_server_method()));
        SSL_CTX *context = FTls->Context.get();
        // SQL Server speaks TLS 1.2 inside TDS 7.x.
        if (!context || SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) != 1
            || SSL_CTX_use_certificate_file(context, QFile::encodeName(FOptions.Certificate).constData(),
                                            SSL_FILETYPE_PEM)
                   != 1
            || SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(FOptions.Key).constData(), SSL_FILETYPE_PEM)
                   != 1) {
            // Clears OpenSSL's error queue so this failure does not surface in a later unrelated
            // call on the thread.
            ERR_clear_error();
            FStartError = QStringLiteral("cannot load the certificate %1 or its key").arg(FOptions.Certificate);
            return;
        }
    }
    if (!FOptions.Scripts.isEmpty()) {
        // The scripts run on an engine of their own, as sa in master with spid 50, which closes
        // before any client connects.
        TTdsEngine engine(FOptions.Database, QStringLiteral("master"), QStringLiteral("sa"), 50);
        if (!engine.IsOpen()) {
            FStartError = engine.OpenError();
            return;
        }
        // The first script that fails to open or run sets FStartError and stops the constructor
        // before listening starts.
        for (const QString &script : std::as_const(FOptions.Scripts)) {
            QFile file(script);
            if (!file.open(QIODevice::ReadOnly)) {
                FStartError = QStringLiteral("cannot read %1").arg(script);
                return;
            }
            const QString error = engine.RunScript(QString::fromUtf8(file.readAll()));
            if (!error.isEmpty()) {
                FStartError = QStringLiteral("%1: %2").arg(script, error);
                return;
            }
        }
    }
    Start(SOCK_STREAM, FOptions.Port);
    if (!Listening())
        FStartError = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(FOptions.Port);
}

TTdsServer::~TTdsServer()
{
    // Stops accepting first, then shuts down the sockets of live sessions so their blocked reads
    // fail and their threads end.
    Stop();
    DropConnections();
    // The threads are joined outside the mutex, because a finishing session locks FMutex to mark
    // itself done.
    std::map<int, std::unique_ptr<TSession>> sessions;
    {
        QMutexLocker lock(&FMutex);
        sessions.swap(FSessions);
    }
    for (auto &[number, session] : sessions)
        if (session->Thread.joinable())
            session->Thread.join();
}

void TTdsServer::Serve()
{
    // Runs on the accepting thread until WaitReadable on the listening socket gives false.
    while (WaitReadable(FFd)) {
        const int client = Accept();
        if (client < 0)
            continue;
        QMutexLocker lock(&FMutex);
        // Threads of sessions that ended are joined here.
        for (auto it = FSessions.begin(); it != FSessions.end();) {
            if (it->second->Done) {
                // This join waits little, since Done is set as the session's last step.
                it->second->Thread.join();
                it = FSessions.erase(it);
            } else {
                ++it;
            }
        }
        auto session = std::make_unique<TSession>();
        session->Fd = client;
        session->Number = ++FNextConnection;
        // The raw pointer stays valid while the map owns the session; entries are erased only
        // after Done is set and the thread is joined.
        TSession *raw = session.get();
        FSessions.emplace(raw->Number, std::move(session));
        // The thread is started under FMutex, so the destructor and DropConnections never see an
        // entry without its thread.
        raw->Thread = std::thread([this, raw] { Session(raw); });
    }
}

QList<TTdsServer::TRequest> TTdsServer::Requests() const
{
    QMutexLocker lock(&FMutex);
    return FRequests;
}

void TTdsServer::ClearRequests()
{
    QMutexLocker lock(&FMutex);
    FRequests.clear();
}

void TTdsServer::FailNext(int ANumber)
{
    QMutexLocker lock(&FMutex);
    // The engine's failure source reads and clears this under FMutex. The next statement that
    // writes, in any session, takes the number once.
    FFailNext = ANumber;
}

void TTdsServer::DropConnections()
{
    QMutexLocker lock(&FMutex);
    // shutdown rather than close: the session thread still owns the descriptor and closes it
    // itself once its reads fail.
    for (auto &[number, session] : FSessions)
        if (!session->Done)
            ::shutdown(session->Fd, SHUT_RDWR);
}

int TTdsServer::Logins() const
{
    QMutexLocker lock(&FMutex);
    return FLogins;
}

int TTdsServer::EncryptedLogins() const
{
    QMutexLocker lock(&FMutex);
    return FEncryptedLogins;
}

void TTdsServer::Record(const TRequest &ARequest)
{
    QMutexLocker lock(&FMutex);
    FRequests.append(ARequest);
}

namespace {

// One client's conversation after the login.
class TConversation
{
public:
    // Holds a connection's prepared statements and cursors in memory. The link and the engine are
    // borrowed from Session and live as long as it does.
    TConversation(TTdsLink &ALink, TTdsEngine &AEngine, int APacketSize)
        : FLink(ALink)
        , FEngine(AEngine)
        , FPacketSize(APacketSize)
    {
    }

    // Sends the reply, a cancelled one too: SQL Server ends the cancelled
    // request's response with its own DONE, and acknowledges the attention
    // after it in a message of its own.
    void Reply(const QByteArray &ATokens) { FLink.Send(0x04, ATokens, FPacketSize); }

    QByteArray Batch(const QString &AText)
    {
        QByteArray tokens;
        // A catalogue procedure called by name as a batch ("sp_datatype_info_100 11").
        static const QRegularExpression call(
            QStringLiteral("^\\s*(?:exec(?:ute)?\\s+)?(sp_datatype_info\\w*)\\s*(-?\\d+)?"),
            QRegularExpression::CaseInsensitiveOption);
        // A batch that only calls sp_datatype_info* is answered from TypeInfo with its number, 0
        // when none is given. Every other text runs in the engine as one batch.
        const auto match = call.match(AText);
        Encode(tokens, match.hasMatch() ? TypeInfo(match.captured(2).toInt()) : FEngine.Run(AText), false, true);
        return tokens;
    }

    // One RPC call; AMore: another one follows in the same request.
    QByteArray Rpc(const QString &AProc, QList<TRpcParam> &AParams, bool AMore, TTdsServer::TRequest &ARequest);

    QByteArray Transaction(TReader &R, QString &AText)
    {
        // Transaction manager request after ALL_HEADERS: a 2-byte type and its fields. 5 begins
        // with an isolation byte and a name, 7 commits, 8 rolls back, and 9 saves with a name.
        // AText gets a readable form for the recorded request, such as 'ROLLBACK sp1+BEGIN'.
        const int type = int(R.Uint(2));
        QList<TTdsItem> items;
        if (type == 5) {
            AText = QStringLiteral("BEGIN");
            // The isolation byte comes before the name; SetIsolationLevel keeps the current level
            // when it is 0.
            FEngine.SetIsolationLevel(int(R.Uint(1)));
            const QString name = R.BVarchar();
            if (!name.isEmpty())
                AText += QLatin1Char(' ') + name;
            items = FEngine.Begin(name);
        } else if (type == 7 || type == 8) {
            const QString name = R.BVarchar();
            // A flag byte of 1 asks for a new transaction at once; only then does an isolation
            // byte follow.
            const bool again = R.Uint(1) == 1;
            if (again)
                FEngine.SetIsolationLevel(int(R.Uint(1)));
            AText = (type == 7 ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"))
                    + (name.isEmpty() ? QString() : QLatin1Char(' ') + name)
                    + (again ? QStringLiteral("+BEGIN") : QString());
            // A commit's name is not checked; a rollback's names the
            // transaction or a savepoint in it.
            items = type == 7 ? FEngine.Commit(again) : FEngine.Rollback(again, name);
        } else if (type == 9) {
            const QString name = R.BVarchar();
            AText = QStringLiteral("SAVE ") + name;
            items = FEngine.Save(name);
        } else {
            // Distributed transactions (DTC address, propagate, promote).
            AText = QStringLiteral("TM%1").arg(type);
            // Every other request type is answered with error 50000 and a failed DONE.
            TTdsItem error;
            error.Kind = TTdsItem::Message;
            error.Msg = TTdsMessage{
                50000, 1, 16,
                QStringLiteral("The TDS stand-in does not serve transaction manager request %1.").arg(type)};
            items.append(error);
            TTdsItem done;
            done.Error = true;
            items.append(done);
        }
        QByteArray tokens;
        Encode(tokens, items, false, true);
        return tokens;
    }

private:
    struct TCursor
    {
        // A cursor's whole result, held in memory; fetches only slice it.
        QList<TTdsColumn> Columns;
        QList<QVariantList> Rows;
        int Position = 0; // rows fetched so far (next = Position)
    };
    struct TPrepared
    {
        // The prepared text and its parameter names in declaration order, so sp_execute can name
        // values sent by position.
        QString Statement;
        QStringList Names;
    };

    void ReturnValue(QByteArray &B, int AOrdinal, const QString &AName, const QString &AType, const QVariant &AValue)
    {
        // Return value token: ordinal, name, status 0x01 (output parameter), user type, flags,
        // TYPE_INFO and value.
        PutU8(B, 0xAC);
        PutU16(B, AOrdinal);
        PutBVarchar(B, AName);
        PutU8(B, 0x01);
        // Same version-dependent user type width as in ColMetadata.
        Tds72() ? PutU32(B, 0) : PutU16(B, 0);
        PutU16(B, 0x01);
        const TType type = ParseType(AType);
        PutTypeInfo(B, type);
        PutValue(B, type, AValue);
    }

    QList<TTdsValue> Values(const QList<TRpcParam> &AParams, int AFrom, const QStringList &ANames,
                            TTdsServer::TRequest &ARequest)
    {
        // Takes the parameters from AFrom on. One sent without a name takes the declared name at
        // the same position, so the first value after the definitions becomes @P1. Each is also
        // recorded in ARequest.
        QList<TTdsValue> values;
        for (int i = AFrom; i < AParams.size(); ++i) {
            const TRpcParam &p = AParams.at(i);
            const QString name = p.Name.isEmpty() ? ANames.value(i - AFrom) : p.Name;
            values.append(TTdsValue{name, p.Type, p.Value});
            ARequest.Params.append(TTdsServer::TParam{name, p.Type, p.Value});
        }
        return values;
    }

    QByteArray Sp(QList<TTdsItem> AItems, bool AMore,
                  const QList<std::tuple<int, QString, QString, QVariant>> &AOutputs)
    {
        QByteArray b;
        // Statements go as DONEINPROC. Then come a return status (-6 after an error, else 0), the
        // output values, and a closing token whose more bit says another call follows in the
        // request.
        const bool error = Encode(b, AItems, true, false);
        PutU8(b, 0x79);
        PutU32(b, error ? quint32(-6) : 0);
        for (const auto &[ordinal, name, type, value] : AOutputs)
            ReturnValue(b, ordinal, name, type, value);
        PutDone(b, 0xFE, (AMore ? 0x01 : 0) | (error ? 0x02 : 0), 0xE0, -1);
        return b;
    }

    QList<TTdsItem> Columns(const QString &ATable);
    QList<TTdsItem> PrimaryKeys(const QString &ATable);
    QList<TTdsItem> TypeInfo(int AType);

    TTdsLink &FLink;
    TTdsEngine &FEngine;
    int FPacketSize;
    // Prepared handles count from 1 per connection and cursor ids from 180150000; both are lost
    // when the connection ends.
    std::map<int, TPrepared> FPrepared;
    std::map<int, TCursor> FCursors;
    int FNextHandle = 1;
    int FNextCursor = 180150000;
};

QVariant Param(const QList<TRpcParam> &AParams, int AIndex, const char *AName)
{
    // A parameter found by name, ignoring case, wins. Otherwise the value at AIndex is taken
    // whatever its name, or an invalid QVariant when there are fewer parameters.
    for (const TRpcParam &p : AParams)
        if (p.Name.compare(QLatin1String(AName), Qt::CaseInsensitive) == 0)
            return p.Value;
    return AIndex < AParams.size() && AParams.at(AIndex).Name.isEmpty()                       ? AParams.at(AIndex).Value
           : AIndex < AParams.size() && !AParams.at(AIndex).Name.startsWith(QLatin1Char('@')) ? AParams.at(AIndex).Value
           : AIndex < AParams.size()                                                          ? AParams.at(AIndex).Value
                                                                                              : QVariant();
}

// ODBC's number for a SQL Server type (SQL_VARCHAR, SQL_WVARCHAR, ...).
int OdbcType(const QString &AType)
{
    // ODBC type codes. The (max) variable types get the long-data codes: varchar(max) -1,
    // nvarchar(max) -10, varbinary(max) -4. Any unlisted type counts as nvarchar (-9).
    const TType t = ParseType(AType);
    static const QList<QPair<QString, int>> types = {
        {QStringLiteral("int"), 4},
        {QStringLiteral("bigint"), -5},
        {QStringLiteral("smallint"), 5},
        {QStringLiteral("tinyint"), -6},
        {QStringLiteral("bit"), -7},
        {QStringLiteral("float"), 6},
        {QStringLiteral("real"), 7},
        {QStringLiteral("money"), 3},
        {QStringLiteral("smallmoney"), 3},
        {QStringLiteral("decimal"), 3},
        {QStringLiteral("numeric"), 2},
        {QStringLiteral("datetime"), 93},
        {QStringLiteral("smalldatetime"), 93},
        {QStringLiteral("datetime2"), 93},
        {QStringLiteral("date"), 91},
        {QStringLiteral("time"), 92},
        {QStringLiteral("char"), 1},
        {QStringLiteral("nchar"), -8},
        {QStringLiteral("binary"), -2},
    };
    for (const auto &[name, number] : types)
        if (t.Base == name)
            return number;
    if (t.Base == QLatin1String("varchar"))
        return t.Length == 0 ? -1 : 12;
    if (t.Base == QLatin1String("nvarchar"))
        return t.Length == 0 ? -10 : -9;
    if (t.Base == QLatin1String("varbinary"))
        return t.Length == 0 ? -4 : -3;
    return -9;
}

TTdsItem Rows(const QStringList &ANames, const QStringList &ATypes, const QList<QVariantList> &AData)
{
    // Every column is flagged nullable and not identity. ATypes needs at least as many entries as
    // ANames.
    TTdsItem rows;
    rows.Kind = TTdsItem::Rows;
    for (int i = 0; i < ANames.size(); ++i)
        rows.Columns.append(TTdsColumn{ANames.at(i), ATypes.at(i), true, false});
    rows.Data = AData;
    return rows;
}

QList<TTdsItem> TConversation::Columns(const QString &ATable)
{
    // The result set of sp_columns, as ODBC's SQLColumns reads it.
    QList<QVariantList> data;
    int position = 0;
    // One row per column, in the order TableColumns gives them.
    for (const TTdsColumn &c : FEngine.TableColumns(ATable)) {
        const TType t = ParseType(c.Type);
        // Character and binary types are recognised by their names; their size is the declared
        // length, or 2147483647 for (max).
        const bool text = t.Base.contains(QLatin1String("char")) || t.Base.contains(QLatin1String("binary"));
        // Other sizes are digits: decimal its precision, int 10, bigint 19, datetime 23, bit 1.
        // Every other type reports 15.
        const int size = text ? (t.Length == 0 ? 2147483647 : t.Length)
                         : t.Base == QLatin1String("decimal") || t.Base == QLatin1String("numeric") ? t.Precision
                         : t.Base == QLatin1String("int")                                           ? 10
                         : t.Base == QLatin1String("bigint")                                        ? 19
                         : t.Base == QLatin1String("datetime")                                      ? 23
                         : t.Base == QLatin1String("bit")                                           ? 1
                                                                                                    : 15;
        // An identity column's TYPE_NAME gets ' identity' appended, as SQLColumns readers expect.
        const QString typeName = c.Identity ? t.Base + QStringLiteral(" identity") : t.Base;
        // Values follow the order of names below. RADIX is always 10, NULLABLE is 1 or 0 with
        // IS_NULLABLE YES or NO, and SS_DATA_TYPE is 39 for every column.
        data.append({FEngine.Database(), QStringLiteral("dbo"), ATable, c.Name, OdbcType(c.Type), typeName, size, size,
                     t.Scale, 10, c.Nullable ? 1 : 0, QVariant(), QVariant(), OdbcType(c.Type), QVariant(),
                     text ? size : 0, ++position, c.Nullable ? QStringLiteral("YES") : QStringLiteral("NO"), 39});
    }
    const QStringList names = {
        QStringLiteral("TABLE_QUALIFIER"),
        QStringLiteral("TABLE_OWNER"),
        QStringLiteral("TABLE_NAME"),
        QStringLiteral("COLUMN_NAME"),
        QStringLiteral("DATA_TYPE"),
        QStringLiteral("TYPE_NAME"),
        QStringLiteral("PRECISION"),
        QStringLiteral("LENGTH"),
        QStringLiteral("SCALE"),
        QStringLiteral("RADIX"),
        QStringLiteral("NULLABLE"),
        QStringLiteral("REMARKS"),
        QStringLiteral("COLUMN_DEF"),
        QStringLiteral("SQL_DATA_TYPE"),
        QStringLiteral("SQL_DATETIME_SUB"),
        QStringLiteral("CHAR_OCTET_LENGTH"),
        QStringLiteral("ORDINAL_POSITION"),
        QStringLiteral("IS_NULLABLE"),
        QStringLiteral("SS_DATA_TYPE"),
    };
    const QStringList types = {
        QStringLiteral("nvarchar(128)"),
        QStringLiteral("nvarchar(128)"),
        QStringLiteral("nvarchar(128)"),
        QStringLiteral("nvarchar(128)"),
        QStringLiteral("smallint"),
        QStringLiteral("nvarchar(128)"),
        QStringLiteral("int"),
        QStringLiteral("int"),
        QStringLiteral("smallint"),
        QStringLiteral("smallint"),
        QStringLiteral("smallint"),
        QStringLiteral("varchar(254)"),
        QStringLiteral("nvarchar(4000)"),
        QStringLiteral("smallint"),
        QStringLiteral("smallint"),
        QStringLiteral("int"),
        QStringLiteral("int"),
        QStringLiteral("varchar(254)"),
        QStringLiteral("tinyint"),
    };
    QList<TTdsItem> items{Rows(names, types, data)};
    TTdsItem done;
    // The DONE carries the number of rows sent.
    done.Count = data.size();
    items.append(done);
    return items;
}

QList<TTdsItem> TConversation::PrimaryKeys(const QString &ATable)
{
    QString name;
    QList<QVariantList> data;
    int sequence = 0;
    // KEY_SEQ counts from 1 in the order PrimaryKey gives the columns. PK_NAME is the constraint
    // name PrimaryKey writes into name.
    for (const QString &column : FEngine.PrimaryKey(ATable, name))
        data.append({FEngine.Database(), QStringLiteral("dbo"), ATable, column, ++sequence, name});
    QList<TTdsItem> items{
        Rows({QStringLiteral("TABLE_QUALIFIER"), QStringLiteral("TABLE_OWNER"), QStringLiteral("TABLE_NAME"),
              QStringLiteral("COLUMN_NAME"), QStringLiteral("KEY_SEQ"), QStringLiteral("PK_NAME")},
             {QStringLiteral("nvarchar(128)"), QStringLiteral("nvarchar(128)"), QStringLiteral("nvarchar(128)"),
              QStringLiteral("nvarchar(128)"), QStringLiteral("smallint"), QStringLiteral("nvarchar(128)")},
             data)};
    TTdsItem done;
    done.Count = data.size();
    items.append(done);
    return items;
}

QList<TTdsItem> TConversation::TypeInfo(int AType)
{
    // One row, for the type QODBC asks about (its datetime precision).
    QList<QVariantList> data;
    // Only 11 and 93, the ODBC 2 and 3 codes for timestamp, get the datetime row. Any other number
    // gives an empty result with the same columns.
    if (AType == 11 || AType == 93)
        data.append({QStringLiteral("datetime"),
                     93,
                     23,
                     QStringLiteral("'"),
                     QStringLiteral("'"),
                     QVariant(),
                     1,
                     0,
                     3,
                     QVariant(),
                     0,
                     QVariant(),
                     QStringLiteral("datetime"),
                     3,
                     3,
                     9,
                     3,
                     QVariant(),
                     QVariant(),
                     12});
    const QStringList names = {
        QStringLiteral("TYPE_NAME"),
        QStringLiteral("DATA_TYPE"),
        QStringLiteral("PRECISION"),
        QStringLiteral("LITERAL_PREFIX"),
        QStringLiteral("LITERAL_SUFFIX"),
        QStringLiteral("CREATE_PARAMS"),
        QStringLiteral("NULLABLE"),
        QStringLiteral("CASE_SENSITIVE"),
        QStringLiteral("SEARCHABLE"),
        QStringLiteral("UNSIGNED_ATTRIBUTE"),
        QStringLiteral("MONEY"),
        QStringLiteral("AUTO_INCREMENT"),
        QStringLiteral("LOCAL_TYPE_NAME"),
        QStringLiteral("MINIMUM_SCALE"),
        QStringLiteral("MAXIMUM_SCALE"),
        QStringLiteral("SQL_DATA_TYPE"),
        QStringLiteral("SQL_DATETIME_SUB"),
        QStringLiteral("NUM_PREC_RADIX"),
        QStringLiteral("INTERVAL_PRECISION"),
        QStringLiteral("USERTYPE"),
    };
    const QStringList types = {
        QStringLiteral("nvarchar(128)"), QStringLiteral("smallint"),    QStringLiteral("int"),
        QStringLiteral("varchar(32)"),   QStringLiteral("varchar(32)"), QStringLiteral("varchar(32)"),
        QStringLiteral("smallint"),      QStringLiteral("smallint"),    QStringLiteral("smallint"),
        QStringLiteral("smallint"),      QStringLiteral("smallint"),    QStringLiteral("smallint"),
        QStringLiteral("nvarchar(128)"), QStringLiteral("smallint"),    QStringLiteral("smallint"),
        QStringLiteral("smallint"),      QStringLiteral("smallint"),    QStringLiteral("int"),
        QStringLiteral("smallint"),      QStringLiteral("smallint"),
    };
    QList<TTdsItem> items{Rows(names, types, data)};
    TTdsItem done;
    done.Count = data.size();
    items.append(done);
    return items;
}

QByteArray TConversation::Rpc(const QString &AProc, QList<TRpcParam> &AParams, bool AMore,
                              TTdsServer::TRequest &ARequest)
{
    // Dispatches on the last dotted part of the name, lower-cased, so 'sys.sp_executesql' and
    // 'SP_EXECUTESQL' both match. Each branch fills ARequest's text, definitions and parameters
    // for the test.
    const QString proc = AProc.toLower().section(QLatin1Char('.'), -1);
    ARequest.Procedure = proc;
    if (proc == QLatin1String("sp_executesql")) {
        const QString statement = Param(AParams, 0, "@stmt").toString();
        // Values start at position 2 when definitions were sent, else at 1.
        const QString definitions = AParams.size() > 1 ? Param(AParams, 1, "@params").toString() : QString();
        ARequest.Text = statement;
        ARequest.Definitions = definitions;
        const QList<TTdsValue> values =
            Values(AParams, definitions.isEmpty() ? 1 : 2, DeclaredNames(definitions), ARequest);
        return Sp(FEngine.Run(statement, values), AMore, {});
    }
    if (proc == QLatin1String("sp_prepare") || proc == QLatin1String("sp_prepexec")) {
        // @handle output, @params, @stmt [, @options | values...]
        const QString definitions = Param(AParams, 1, "@params").toString();
        const QString statement = Param(AParams, 2, "@stmt").toString();
        ARequest.Text = statement;
        ARequest.Definitions = definitions;
        // The handle is taken before the statement runs, so it is returned as an output even when
        // sp_prepexec's statement fails.
        const int handle = FNextHandle++;
        FPrepared[handle] = TPrepared{statement, DeclaredNames(definitions)};
        QList<TTdsItem> items;
        if (proc == QLatin1String("sp_prepexec")) {
            items = FEngine.Run(statement, Values(AParams, 3, FPrepared[handle].Names, ARequest));
        } else {
            // sp_prepare only describes. A Rows item without data gives the client the column
            // metadata and no rows.
            const QList<TTdsColumn> columns = FEngine.Describe(statement);
            if (!columns.isEmpty()) {
                TTdsItem rows;
                rows.Kind = TTdsItem::Rows;
                rows.Columns = columns;
                items.append(rows);
            }
        }
        // Ordinal 0, with the client's own name for the handle parameter.
        return Sp(items, AMore, {{0, AParams.value(0).Name, QStringLiteral("int"), handle}});
    }
    if (proc == QLatin1String("sp_execute")) {
        const int handle = Param(AParams, 0, "@handle").toInt();
        const auto it = FPrepared.find(handle);
        if (it == FPrepared.end()) {
            QList<TTdsItem> items;
            TTdsItem error;
            error.Kind = TTdsItem::Message;
            // An unknown or unprepared handle answers 8179 with a failed DONE.
            error.Msg = TTdsMessage{8179, 2, 16,
                                    QStringLiteral("Could not find prepared statement with handle %1.").arg(handle)};
            items.append(error);
            TTdsItem done;
            done.Error = true;
            items.append(done);
            return Sp(items, AMore, {});
        }
        ARequest.Text = it->second.Statement;
        return Sp(FEngine.Run(it->second.Statement, Values(AParams, 1, it->second.Names, ARequest)), AMore, {});
    }
    if (proc == QLatin1String("sp_unprepare")) {
        // Erasing an unknown handle does nothing and still answers success.
        FPrepared.erase(Param(AParams, 0, "@handle").toInt());
        return Sp({}, AMore, {});
    }
    if (proc == QLatin1String("sp_cursoropen")) {
        // @cursor output, @stmt, @scrollopt output, @ccopt output, @rowcount output [, @params, values...]
        const QString statement = Param(AParams, 1, "@stmt").toString();
        // Definitions sit at position 5 only when more than five parameters came; the values
        // follow from 6.
        const QString definitions = AParams.size() > 5 ? Param(AParams, 5, "@params").toString() : QString();
        ARequest.Text = statement;
        ARequest.Definitions = definitions;
        const QList<TTdsValue> values = Values(AParams, 6, DeclaredNames(definitions), ARequest);
        // A cursor is made only for a statement whose first word is select. Anything else runs
        // directly behind an informational 16954, and cursor 0 and the last count are returned.
        const QString first = statement.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        const QVariant scroll = AParams.value(2).Value;
        const QVariant concurrency = AParams.value(3).Value;
        if (first != QLatin1String("select")) {
            QList<TTdsItem> items;
            TTdsItem info;
            info.Kind = TTdsItem::Message;
            info.Msg = TTdsMessage{16954, 1, 10, QStringLiteral("Executing SQL directly; no cursor.")};
            items.append(info);
            items.append(FEngine.Run(statement, values));
            qint64 count = -1;
            for (const TTdsItem &item : items)
                if (item.Kind == TTdsItem::Done && item.Count >= 0)
                    count = item.Count;
            return Sp(items, AMore,
                      {{1, QString(), QStringLiteral("int"), 0},
                       {3, QString(), QStringLiteral("int"), scroll},
                       {4, QString(), QStringLiteral("int"), concurrency},
                       {5, QString(), QStringLiteral("int"), count < 0 ? 0 : count}});
        }
        QList<TTdsItem> items = FEngine.Run(statement, values);
        // The first Rows item becomes the cursor; without one, handle 0 is returned with the
        // engine's answer.
        const auto rows = std::find_if(items.begin(), items.end(),
                                       [](const TTdsItem &AItem) { return AItem.Kind == TTdsItem::Rows; });
        if (rows == items.end())
            return Sp(items, AMore, {{1, QString(), QStringLiteral("int"), 0}});
        const int id = FNextCursor++;
        FCursors[id] = TCursor{rows->Columns, rows->Data, 0};
        const qint64 count = rows->Data.size();
        // Rows are cleared but the item stays for its metadata, and the DONE items are removed
        // because the rows come later.
        rows->Data.clear();
        // The metadata only; the rows come with sp_cursorfetch.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const TTdsItem &AItem) { return AItem.Kind == TTdsItem::Done; }),
                    items.end());
        return Sp(items, AMore,
                  {{1, QString(), QStringLiteral("int"), id},
                   {3, QString(), QStringLiteral("int"), scroll},
                   {4, QString(), QStringLiteral("int"), concurrency},
                   {5, QString(), QStringLiteral("int"), count}});
    }
    if (proc == QLatin1String("sp_cursorfetch")) {
        // @cursor, @fetchtype, @rownum, @nrows
        const int id = AParams.value(0).Value.toInt();
        const int type = AParams.value(1).Value.toInt();
        const int rownum = AParams.value(2).Value.toInt();
        // nrows below 1 is taken as 1.
        const int nrows = qMax(1, AParams.value(3).Value.toInt());
        const auto it = FCursors.find(id);
        QList<TTdsItem> items;
        if (it == FCursors.end()) {
            TTdsItem error;
            error.Kind = TTdsItem::Message;
            error.Msg =
                TTdsMessage{16950, 2, 16,
                            QStringLiteral("The variable '@cursor' does not currently have a cursor allocated to it.")};
            items.append(error);
            TTdsItem done;
            done.Error = true;
            items.append(done);
            return Sp(items, AMore, {});
        }
        TCursor &cursor = it->second;
        int from = cursor.Position;
        // Position is where the next row starts. With 10 rows, nrows 3 and Position 6: prior gives
        // 0, last gives 7, absolute rownum 2 gives 1, and relative rownum 1 gives 3. Only the low
        // byte of the fetch type is looked at.
        switch (type & 0xFF) {
        case 0x01:
            from = 0;
            break; // first
        case 0x02:
            from = cursor.Position;
            break; // next
        case 0x04:
            from = qMax(0, cursor.Position - 2 * nrows);
            break; // prior
        case 0x08:
            from = qMax(0, int(cursor.Rows.size()) - nrows);
            break; // last
        case 0x10:
            from = rownum - 1;
            break; // absolute
        case 0x20:
            from = cursor.Position - nrows + rownum - 1;
            break; // relative
        default:
            break;
        }
        // A negative start is moved to the first row. mid gives fewer rows near the end, and
        // Position moves past what was sent.
        from = qMax(0, from);
        TTdsItem rows;
        rows.Kind = TTdsItem::Rows;
        rows.Columns = cursor.Columns;
        rows.Data = cursor.Rows.mid(from, nrows);
        cursor.Position = from + int(rows.Data.size());
        items.append(rows);
        return Sp(items, AMore, {});
    }
    if (proc == QLatin1String("sp_cursorclose")) {
        FCursors.erase(AParams.value(0).Value.toInt());
        return Sp({}, AMore, {});
    }
    // Accepted and answered with success, with no effect.
    if (proc == QLatin1String("sp_cursoroption") || proc == QLatin1String("sp_cursorunprepare"))
        return Sp({}, AMore, {});
    if (proc == QLatin1String("sp_columns") || proc == QLatin1String("sp_pkeys")) {
        // Catalogue procedures record every parameter as sent, named or not.
        for (const TRpcParam &p : AParams)
            ARequest.Params.append(TTdsServer::TParam{p.Name, p.Type, p.Value});
        QString table = Param(AParams, 0, "@table_name").toString();
        // FreeTDS sends the name with its terminating NUL.
        while (table.endsWith(QChar(0)))
            table.chop(1);
        return Sp(proc == QLatin1String("sp_columns") ? Columns(table) : PrimaryKeys(table), AMore, {});
    }
    // An unknown procedure still records its parameters, then answers 2812 with a failed DONE.
    for (const TRpcParam &p : AParams)
        ARequest.Params.append(TTdsServer::TParam{p.Name, p.Type, p.Value});
    QList<TTdsItem> items;
    TTdsItem error;
    error.Kind = TTdsItem::Message;
    error.Msg = TTdsMessage{2812, 62, 16, QStringLiteral("Could not find stored procedure '%1'.").arg(AProc)};
    items.append(error);
    TTdsItem done;
    done.Error = true;
    items.append(done);
    return Sp(items, AMore, {});
}

// Pre-login options: type, 16-bit big-endian offset and length; 0xFF ends them.
int PreLoginOption(const QByteArray &ABody, quint8 AType)
{
    // Walks 5-byte option entries until 0xFF and gives the first data byte of the matching option.
    // Gives -1 when the option is absent or its offset points outside the body; Session asks for
    // option 1, encryption.
    for (int i = 0; i + 5 <= ABody.size() && quint8(ABody.at(i)) != 0xff; i += 5) {
        if (quint8(ABody.at(i)) != AType)
            continue;
        const int offset = (quint8(ABody.at(i + 1)) << 8) | quint8(ABody.at(i + 2));
        if (offset < ABody.size())
            return quint8(ABody.at(offset));
    }
    return -1;
}

// A whole message: its packets' payloads joined; the first packet's type.
bool ReadMessage(TTdsLink &ALink, quint8 &AType, QByteArray &APayload)
{
    // Joins packets until one carries the end-of-message bit 0x01. AType is set from each packet,
    // so it ends as the last one's type.
    APayload.clear();
    QByteArray packet;
    for (;;) {
        if (!ALink.ReadPacket(packet))
            return false;
        AType = quint8(packet.at(0));
        // The 8-byte headers are dropped; only payloads are joined.
        APayload += packet.mid(8);
        if (quint8(packet.at(1)) & 0x01)
            return true;
    }
}

} // namespace

void TTdsServer::Session(TSession *ASession)
{
    // Runs one client from pre-login to disconnect on its own thread, and every failure falls
    // through to closing the socket. The link and the engine live in the inner block, so they are
    // destroyed before the socket closes.
    const int fd = ASession->Fd;
    {
        TTdsLink link(fd);
        quint8 type = 0;
        QByteArray payload;
        // The first message must be a pre-login (0x12); anything else ends the session at once.
        if (ReadMessage(link, type, payload) && type == 0x12) {
            const int wanted = PreLoginOption(payload, 0x01);
            // Encryption on when we can and the client does not refuse it.
            const bool tls = FTls->Context && wanted != 2;
            QByteArray reply = QByteArray::fromHex("00000b0006"
                                                   "0100110001"
                                                   "ff"
                                                   "100003e80000");
            // The last byte is the server's encryption answer: 0x01 on, 0x02 not supported.
            reply.append(char(tls ? 0x01 : 0x02));
            link.Send(0x04, reply);
            bool ok = !tls || link.StartTls(FTls->Context.get());
            if (ok)
                ok = ReadMessage(link, type, payload) && type == 0x10;
            if (ok) {
                const QString user = LoginText(payload, 1, false);
                const QString password = LoginText(payload, 2, true);
                QString database = LoginText(payload, 8, false);
                // An empty database in the login means master.
                if (database.isEmpty())
                    database = QStringLiteral("master");
                // The body's 4 bytes at offset 8 are the packet size the client asks for; the TDS
                // version is at offset 4.
                const quint32 asked = quint32(TReader(payload, 8).Uint(4));
                // The version the client asks for, 7.1 to 7.4, is the one answered.
                const quint32 version = quint32(TReader(payload, 4).Uint(4));
                // tVersion is thread-local, so each session answers its own client's version;
                // anything outside 7.1..7.4 gets 7.4.
                tVersion = version >= 0x71000001 && version <= 0x74000004 ? version : 0x74000004;
                // A packet size from the options wins, then the client's when it is within
                // 512..32767, else 4096.
                const int packetSize = FOptions.PacketSize > 0          ? FOptions.PacketSize
                                       : asked >= 512 && asked <= 32767 ? int(asked)
                                                                        : 4096;
                // The login is recorded before the password is checked, so failed logins show up
                // too.
                Record(TRequest{TRequest::Login, database, user, {}, QString(), ASession->Number});
                QByteArray tokens;
                // With no user configured every login is accepted. Otherwise the user name
                // compares without case and the password exactly.
                const bool accepted =
                    FOptions.User.isEmpty()
                    || (user.compare(FOptions.User, Qt::CaseInsensitive) == 0 && password == FOptions.Password);
                if (!accepted) {
                    PutMessage(tokens,
                               TTdsMessage{18456, 1, 14, QStringLiteral("Login failed for user '%1'.").arg(user)});
                    PutDone(tokens, 0xFD, 0x02, 0, -1);
                    link.Send(0x04, tokens);
                } else {
                    // Each session gets its own engine on the shared database file, with spid 50 +
                    // the session number.
                    TTdsEngine engine(FOptions.Database, database, user, 50 + ASession->Number);
                    if (!engine.IsOpen()) {
                        PutMessage(tokens, TTdsMessage{4060, 1, 11,
                                                       QStringLiteral("Cannot open database \"%1\" requested by the "
                                                                      "login. The login failed.")
                                                           .arg(database)});
                        PutDone(tokens, 0xFD, 0x02, 0, -1);
                        link.Send(0x04, tokens);
                    } else {
                        // Login reply in order: database change with its message, collation,
                        // language with its message, the login acknowledgement, packet size, then
                        // a final DONE.
                        PutEnvChange(tokens, 1, Ucs2(database), Ucs2(QStringLiteral("master")), true);
                        PutMessage(
                            tokens,
                            TTdsMessage{5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(database)});
                        PutEnvChange(tokens, 7, CCollation, QByteArray(), false);
                        PutEnvChange(tokens, 2, Ucs2(QStringLiteral("us_english")), QByteArray(), true);
                        PutMessage(tokens,
                                   TTdsMessage{5703, 1, 0, QStringLiteral("Changed language setting to us_english.")});
                        QByteArray ack;
                        PutU8(ack, 1);
                        // The version goes big-endian in the acknowledgement, unlike the other
                        // little-endian fields.
                        for (int shift = 24; shift >= 0; shift -= 8)
                            PutU8(ack, int(tVersion >> shift));
                        PutBVarchar(ack, QStringLiteral("Microsoft SQL Server"));
                        ack.append(QByteArray::fromHex("100003e8"));
                        PutU8(tokens, 0xAD);
                        PutU16(tokens, int(ack.size()));
                        tokens.append(ack);
                        // The new packet size first, the client's asked size as the old value
                        // (4096 when it asked 0).
                        PutEnvChange(tokens, 4, Ucs2(QString::number(packetSize)),
                                     Ucs2(QString::number(asked ? asked : 4096)), true);
                        PutDone(tokens, 0xFD, 0, 0, -1);
                        link.Send(0x04, tokens);
                        {
                            QMutexLocker lock(&FMutex);
                            ++FLogins;
                            if (link.Encrypted())
                                ++FEncryptedLogins;
                        }
                        engine.SetEncrypted(link.Encrypted());
                        // Every session reads and clears the shared FFailNext under the mutex, so
                        // one FailNext call fails exactly one write across sessions.
                        engine.SetFailureSource([this] {
                            QMutexLocker lock(&FMutex);
                            return std::exchange(FFailNext, 0);
                        });
                        // Peeks without blocking: a closed link, or a buffered attention packet
                        // (0x06), stops the statement. The attention stays buffered and is
                        // answered by the loop's next ReadMessage.
                        engine.SetCancelCheck([&link] {
                            bool closed = false;
                            const bool ready = link.PacketReady(closed);
                            return closed || (ready && link.ReadyType() == 0x06);
                        });
                        TConversation conversation(link, engine, packetSize);
                        while (ReadMessage(link, type, payload)) {
                            // The cancelled flag belongs to one request, so it is cleared before
                            // each.
                            engine.ResetCancelled();
                            TRequest request{TRequest::Batch, QString(), QString(), {}, QString(), ASession->Number};
                            if (type == 0x06) {
                                request.Kind = TRequest::Attention;
                                Record(request);
                                QByteArray done;
                                // An attention is answered with a DONE of status 0x20, the
                                // attention acknowledgement, and no other reply.
                                PutDone(done, 0xFD, 0x20, 0, -1);
                                link.Send(0x04, done, packetSize);
                                continue;
                            }
                            TReader reader(payload);
                            // ALL_HEADERS (TDS 7.2 and later).
                            const quint32 headers = Tds72() ? quint32(reader.Uint(4)) : 0;
                            // The first 4 bytes of ALL_HEADERS are its total length, so the body
                            // starts at that offset; before 7.2 there are none and the body starts
                            // at 0.
                            TReader body(payload, qsizetype(headers));
                            QByteArray reply;
                            if (type == 0x01) {
                                // A SQL batch is the UTF-16 text after the headers.
                                request.Text = FromUcs2(payload.mid(headers));
                                Record(request);
                                reply = conversation.Batch(request.Text);
                            } else if (type == 0x0E) {
                                request.Kind = TRequest::Transaction;
                                reply = conversation.Transaction(body, request.Text);
                                Record(request);
                            } else if (type == 0x03) {
                                // Calls, separated by 0xFF (or 0x80).
                                while (!body.AtEnd()) {
                                    TRequest call = request;
                                    call.Kind = TRequest::Rpc;
                                    QString proc;
                                    // A name length of 0xFFFF means a 2-byte procedure number
                                    // follows instead of a name.
                                    const int length = int(body.Uint(2));
                                    if (length == 0xFFFF)
                                        proc = ProcName(int(body.Uint(2)));
                                    else
                                        proc = body.Ucs2(length);
                                    body.Uint(2); // option flags
                                    QList<TRpcParam> params;
                                    bool good = true;
                                    // Parameters run until the separator byte 0xFF or 0x80, or the
                                    // end of the body.
                                    while (!body.AtEnd() && body.Peek() != 0xFF && body.Peek() != 0x80) {
                                        TRpcParam p;
                                        p.Name = body.BVarchar();
                                        p.Output = (body.Uint(1) & 0x01) != 0;
                                        if (!ReadParam(body, p.Type, p.Value)) {
                                            good = false;
                                            break;
                                        }
                                        params.append(p);
                                    }
                                    // When a parameter cannot be decoded, the call is answered
                                    // with what was read and the rest of the request is dropped.
                                    const bool more = !body.AtEnd() && good;
                                    if (more)
                                        body.Uint(1);
                                    // The replies of all calls are joined and sent together as one
                                    // message.
                                    reply += conversation.Rpc(proc, params, more, call);
                                    Record(call);
                                    if (!good)
                                        break;
                                }
                            } else {
                                // Any other message type is recorded and answered with a failed
                                // DONE.
                                Record(request);
                                PutDone(reply, 0xFD, 0x02, 0, -1);
                            }
                            conversation.Reply(reply);
                        }
                    }
                }
            }
        }
    }
    {
        // The socket is closed under the mutex together with Done, so DropConnections never shuts
        // down a descriptor that was already closed and possibly reused.
        QMutexLocker lock(&FMutex);
        ::close(fd);
        ASession->Fd = -1;
        ASession->Done = true;
    }
}

} // namespace TestSupport
