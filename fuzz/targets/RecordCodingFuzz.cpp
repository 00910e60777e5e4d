// The cloud store's record coding: fields blocks and whole record archives from damaged or hostile
// bytes give RecordCodingError or values that encode to a form that decodes to the same bytes again.
//
// Input: a first byte choosing fields (even) or archive (odd), then its bytes.

#include "fuzz/FuzzTarget.h"

#include "Platform/Cloud/RecordCoding.h"

namespace {

using namespace platform;

void run(const QByteArray& input)
{
    // The first byte selects the decoder, so an empty input has nothing to run.
    if (input.isEmpty())
        return;
    const QByteArray data = input.mid(1);
    // 0x00 goes to the fields decoder, 0x01 and 0xff (255) to the archive decoder.
    if (static_cast<unsigned char>(input[0]) % 2 == 0) {
        std::map<QString, FieldValue> fields;
        try {
            fields = RecordCoding::decodeFields(data);
        } catch (const RecordCodingError&) {
            // Damaged bytes may be refused with this error; another exception type leaves run
            // uncaught.
            return;
        }
        // Encoding stands outside the try blocks, so an error while encoding values that were just
        // decoded is not mistaken for a refused input.
        const QByteArray written = RecordCoding::encodeFields(fields);
        try {
            // The comparison is between the first and second encoding, not with the input, since
            // different input bytes may decode to the same fields.
            lumaveil::fuzz::require(
                RecordCoding::encodeFields(RecordCoding::decodeFields(written)) == written, "re-encoded fields decode differently");
        } catch (const RecordCodingError&) {
            lumaveil::fuzz::fail("encoded fields do not decode");
        }
        return;
    }
    RecordPtr record;
    try {
        record = RecordCoding::unarchive(data);
    } catch (const RecordCodingError&) {
        return;
    }
    // A null record without an error counts as a failure, and the check has to come before the
    // dereference below.
    lumaveil::fuzz::require(bool(record), "an archive decoded to no record");
    const QByteArray written = RecordCoding::archive(*record);
    try {
        lumaveil::fuzz::require(RecordCoding::archive(*RecordCoding::unarchive(written)) == written, "a re-archived record decodes differently");
    } catch (const RecordCodingError&) {
        lumaveil::fuzz::fail("an archived record does not decode");
    }
}

// The record holds text, an integer, a real, bytes, a date, a reference, an asset, a string list
// and a mixed list, so mutation starts from several kinds of value.
QList<QByteArray> seeds()
{
    const RecordZoneID zone = RecordZoneID{};
    Record record(QStringLiteral("Lumaveil"), RecordID(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), zone));
    record.setValue(QStringLiteral("title"), FieldValue(QStringLiteral("Northern Lights ✓")));
    record.setValue(QStringLiteral("count"), FieldValue(std::int64_t(-7)));
    record.setValue(QStringLiteral("ratio"), FieldValue(0.5));
    // The explicit length of 3 keeps the leading zero byte, which would otherwise end the literal
    // at length 0.
    record.setValue(QStringLiteral("blob"), FieldValue(QByteArray("\0\x01\x02", 3)));
    record.setValue(QStringLiteral("created"), FieldValue(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)));
    record.setValue(QStringLiteral("owner"), FieldValue(Reference{RecordID(QStringLiteral("USER-1")), Reference::Action::deleteSelf}));
    record.setValue(QStringLiteral("video"), FieldValue(CloudAsset{QStringLiteral("/tmp/asset.mov")}));
    record.setValue(QStringLiteral("keywords"), FieldValue(QStringList{QStringLiteral("sea"), QStringLiteral("night")}));
    record.setValue(QStringLiteral("mixed"), FieldValue(FieldList{FieldValue(1), FieldValue(QStringLiteral("two"))}));
    // The one-byte prefix matches the selector in run: 0 sends the seed to the fields branch and 1
    // to the archive branch. Both branches also get an empty case, no fields at all and a record
    // without values.
    return {
        QByteArray(1, '\0') + RecordCoding::encodeFields(record.fields()),
        QByteArray(1, '\0') + RecordCoding::encodeFields({}),
        QByteArray(1, '\1') + RecordCoding::archive(record),
        QByteArray(1, '\1') + RecordCoding::archive(Record(QStringLiteral("PeriodStats"), RecordID(QStringLiteral("period-2024-01")))),
    };
}

} // namespace

LUMAVEIL_FUZZ_TARGET("record-coding", run, seeds)
