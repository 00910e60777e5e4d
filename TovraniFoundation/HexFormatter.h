#pragma once

// A text-field formatter (and validator) for six-digit hexadecimal colour text.

#include <QValidator>
#include <QVariant>

#include <optional>

namespace tovrani {

class HexFormatter : public QValidator {
    Q_OBJECT
public:
    explicit HexFormatter(QObject* parent = nullptr);

    // The process-wide formatter, made on first use.
    static HexFormatter& hex();

    // The 22 characters "0123456789ABCDEFabcdef".
    const QString& hexCharacterSet() const { return m_hexCharacterSet; }

    // The text itself (case kept) when the object is a text of exactly six hex digits; otherwise none.
    std::optional<QString> string(const QVariant& object) const;
    // The field's text as the object: when it holds "#" anywhere, without its first character. There is
    // no validation here; always true, and `errorDescription` is never written.
    bool getObjectValue(QString* object, const QString& string, QString* errorDescription = nullptr) const;
    // False for more than six characters, else true exactly when every character is a hex digit (the
    // empty text is valid). Neither out-parameter is ever written.
    bool isPartialStringValid(const QString& partialString, QString* newEditingString = nullptr, QString* errorDescription = nullptr) const;

    // Acceptable for six hex digits, Intermediate for a valid shorter text, Invalid otherwise.
    State validate(QString& input, int& position) const override;

private:
    bool isHexText(const QString& text) const;

    QString m_hexCharacterSet;
};

} // namespace tovrani
