// The content line reader: lines, the number read from the file, fields, and the whole-number
// and yes/no conversions of every field.

#include "FuzzCheck.h"

#include "content/ContentFile.h"
#include "core/SysUtils.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Plain decimal text ("  -0042") converted by the C library: the reference for the decimal
// half of StrToInt.
bool plainDecimal(const QByteArray &t, long long &value)
{
    qsizetype i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    qsizetype digits = i;
    if (digits < t.size() && (t[digits] == '+' || t[digits] == '-'))
        ++digits;
    if (digits == t.size() || t.size() - digits > 40)
        return false;
    for (qsizetype k = digits; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9')
            return false;
    }
    errno = 0;
    value = std::strtoll(t.constData() + i, nullptr, 10);
    return errno == 0;
}

// Throwing is slow under the sanitizers: the error paths are taken for the first fields of
// an input only.
int g_throwsLeft = 0;

void checkField(const QByteArray &field)
{
    FUZZ_CHECK(!field.contains(kFieldEnd));
    int32_t v = 0;
    const bool ok = TryStrToInt(field, v);
    long long reference = 0;
    if (plainDecimal(field, reference)) {
        const bool inRange = reference >= INT32_MIN && reference <= INT32_MAX;
        FUZZ_CHECK(ok == inRange);
        FUZZ_CHECK(!ok || v == reference);
    }
    if (ok) {
        FUZZ_CHECK(StrToInt(QByteArray::number(v)) == v);
        FUZZ_CHECK(StrToInt(field) == v);
    } else if (g_throwsLeft > 0) {
        --g_throwsLeft;
        bool threw = false;
        try {
            StrToInt(field);
        } catch (const EConvertError &e) {
            threw = e.Message() == "'" + field + "' is not a valid integer value";
        }
        FUZZ_CHECK(threw);
    }
    if (g_throwsLeft <= 0 && !ok)
        return;
    --g_throwsLeft;
    try {
        const bool b = StrToBool(field);
        // A decimal whole number is also a yes/no value, yes exactly when it is not zero.
        FUZZ_CHECK(!ok || !plainDecimal(field, reference) || b == (v != 0));
    } catch (const EConvertError &e) {
        FUZZ_CHECK(!ok || !plainDecimal(field, reference));
        FUZZ_CHECK(e.Message() == "'" + field + "' is not a valid boolean value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TContentFile file = TContentFile::FromBytes(bytes);
    g_throwsLeft = 24;
    try {
        file.ReadNumber();
    } catch (const EInOutError &e) {
        FUZZ_CHECK(e.ErrorCode() == kInvalidNumericInput);
    }
    size_t lines = 0;
    while (!file.AtEnd()) {
        FUZZ_CHECK(++lines <= size + 1); // every line takes at least one byte
        const QByteArray line = file.ReadLine();
        FUZZ_CHECK(!line.contains('\n') && !line.contains('\r') && !line.contains('\x1a'));
        const QByteArray rest = DropMarker(line);
        FUZZ_CHECK(Marker(line) == (line.isEmpty() ? -1 : int(uint8_t(line[0]))));
        TFieldReader fields(rest);
        for (int k = 1; k <= 12; ++k) {
            const QByteArray field = fields.Next();
            FUZZ_CHECK(field == Field(rest, k));
            checkField(field);
        }
    }
    FUZZ_CHECK(file.ReadLine().isEmpty());
    FUZZ_CHECK(file.ReadNumber() == 0);
    return 0;
}
