#include "Platform/Cloud/EmbeddedQuery.h"

#include "Platform/Cloud/CloudError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace platform::embedded {

namespace {

using Code = CloudError::Code;

bool isSystemDateKey(const QString& key)
{
    return key == QLatin1String("creationDate") || key == QLatin1String("modificationDate");
}

// The kind condition and the bound value of one compared value.
std::pair<QString, Bound> operand(const FieldValue& value)
{
    if (auto* text = value.get<QString>())
        return {QStringLiteral("f.kind = 1"), utf8(*text)};
    if (auto* integer = value.get<std::int64_t>())
        return {QStringLiteral("f.kind IN (2, 3)"), *integer};
    if (auto* real = value.get<double>())
        return {QStringLiteral("f.kind IN (2, 3)"), *real};
    if (auto* date = value.get<QDateTime>())
        return {QStringLiteral("f.kind = 4"), secondsSinceEpoch(*date)};
    if (auto* reference = value.get<Reference>())
        return {QStringLiteral("f.kind = 5"), utf8(reference->recordID.recordName)};
    throw CloudError(Code::invalidArguments, QStringLiteral("A query cannot compare bytes, assets or lists."));
}

QString sqlOperator(Predicate::Operator op)
{
    switch (op) {
    case Predicate::Operator::equal: return QStringLiteral("=");
    case Predicate::Operator::notEqual: return QStringLiteral("!=");
    case Predicate::Operator::less: return QStringLiteral("<");
    case Predicate::Operator::lessOrEqual: return QStringLiteral("<=");
    case Predicate::Operator::greater: return QStringLiteral(">");
    case Predicate::Operator::greaterOrEqual: return QStringLiteral(">=");
    }
    return QStringLiteral("=");
}

// Term `i` and those after it: past the key in term i, or equal there and past it in the rest. Binds are
// appended in text order.
QString rowsAfter(const std::vector<SortTerm>& terms, const std::vector<std::optional<Bound>>& last, size_t i, std::vector<Bound>& binds)
{
    const SortTerm& t = terms[i];
    auto expression = [&] {
        if (t.keyBind)
            binds.push_back(*t.keyBind);
        return t.expression;
    };
    QString past;
    if (!last[i]) {
        past = t.ascending ? expression() + QStringLiteral(" IS NOT NULL") : QStringLiteral("0");
    } else if (t.ascending) {
        past = expression() + QStringLiteral(" > ?");
        binds.push_back(*last[i]);
    } else {
        past = QStringLiteral("(") + expression() + QStringLiteral(" < ?");
        binds.push_back(*last[i]);
        past += QStringLiteral(" OR ") + expression() + QStringLiteral(" IS NULL)");
    }
    if (i + 1 == terms.size())
        return past;
    QString equal;
    if (!last[i]) {
        equal = expression() + QStringLiteral(" IS NULL");
    } else {
        equal = expression() + QStringLiteral(" = ?");
        binds.push_back(*last[i]);
    }
    const QString rest = rowsAfter(terms, last, i + 1, binds);
    return QStringLiteral("(%1 OR (%2 AND %3))").arg(past, equal, rest);
}

} // namespace

std::vector<SortTerm> QueryCompiler::sortTerms(const std::vector<SortDescriptor>& sorts)
{
    std::vector<SortTerm> terms;
    for (const auto& sort : sorts) {
        if (sort.key == QLatin1String("creationDate"))
            terms.push_back({QStringLiteral("r.created"), std::nullopt, sort.ascending});
        else if (sort.key == QLatin1String("modificationDate"))
            terms.push_back({QStringLiteral("r.modified"), std::nullopt, sort.ascending});
        else
            terms.push_back(
                {QStringLiteral("(SELECT f.value FROM field_values f WHERE f.record_id = r.id AND f.key = ? AND f.position = -1 LIMIT 1)"),
                    utf8(sort.key), sort.ascending});
    }
    terms.push_back({QStringLiteral("r.name"), std::nullopt, sorts.empty() || sorts.front().ascending});
    return terms;
}

QString QueryCompiler::compile(const Predicate& p)
{
    using K = Predicate::Kind;
    switch (p.kind()) {
    case K::truePredicate: return QStringLiteral("1");
    case K::andPredicate:
    case K::orPredicate: {
        if (p.operands().empty())
            return p.kind() == K::andPredicate ? QStringLiteral("1") : QStringLiteral("0");
        QStringList parts;
        for (const auto& operand : p.operands())
            parts << QStringLiteral("(") + compile(operand) + QStringLiteral(")");
        return parts.join(p.kind() == K::andPredicate ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    case K::notPredicate: return QStringLiteral("NOT (") + compile(p.operands().front()) + QStringLiteral(")");
    case K::comparison:
    case K::anyComparison: {
        const FieldValue& value = p.values().front();
        if (p.kind() == K::comparison && isSystemDateKey(p.key())) {
            auto* date = value.get<QDateTime>();
            if (!date)
                throw CloudError(Code::invalidArguments, QStringLiteral("System dates compare only with dates."));
            whereBinds.push_back(secondsSinceEpoch(*date));
            return (p.key() == QLatin1String("creationDate") ? QStringLiteral("r.created ") : QStringLiteral("r.modified ")) + sqlOperator(p.op())
                   + QStringLiteral(" ?");
        }
        if (p.kind() == K::comparison && p.key() == QLatin1String("recordID")) {
            auto* reference = value.get<Reference>();
            if (!reference || (p.op() != Predicate::Operator::equal && p.op() != Predicate::Operator::notEqual))
                throw CloudError(Code::invalidArguments, QStringLiteral("A record identifier compares only for equality with a reference."));
            whereBinds.push_back(utf8(reference->recordID.recordName));
            return QStringLiteral("r.name ") + sqlOperator(p.op()) + QStringLiteral(" ?");
        }
        auto [kindCondition, bound] = operand(value);
        const bool negated = p.op() == Predicate::Operator::notEqual;
        whereBinds.push_back(utf8(p.key()));
        whereBinds.push_back(bound);
        const QString sub = QStringLiteral("SELECT 1 FROM field_values f INDEXED BY field_values_by_record WHERE f.record_id = r.id AND f.key = ? "
                                           "AND f.position %1 AND %2 AND f.value %3 ?")
                                .arg(p.kind() == K::anyComparison ? QStringLiteral(">= 0") : QStringLiteral("= -1"), kindCondition,
                                    negated ? QStringLiteral("=") : sqlOperator(p.op()));
        return (negated ? QStringLiteral("NOT EXISTS (") : QStringLiteral("EXISTS (")) + sub + QStringLiteral(")");
    }
    case K::in:
    case K::anyIn: {
        if (p.values().empty())
            return QStringLiteral("0");
        QString kindCondition;
        QStringList marks;
        std::vector<Bound> bounds;
        for (const auto& value : p.values()) {
            auto [condition, bound] = operand(value);
            if (!kindCondition.isEmpty() && condition != kindCondition)
                throw CloudError(Code::invalidArguments, QStringLiteral("The values of IN must be of one kind."));
            kindCondition = condition;
            marks << QStringLiteral("?");
            bounds.push_back(bound);
        }
        whereBinds.push_back(utf8(p.key()));
        whereBinds.insert(whereBinds.end(), bounds.begin(), bounds.end());
        return QStringLiteral("EXISTS (SELECT 1 FROM field_values f INDEXED BY field_values_by_record WHERE f.record_id = r.id AND f.key = ? AND "
                              "f.position %1 AND %2 AND f.value IN (%3))")
            .arg(p.kind() == K::anyIn ? QStringLiteral(">= 0") : QStringLiteral("= -1"), kindCondition, marks.join(QStringLiteral(", ")));
    }
    case K::beginsWith:
    case K::anyBeginsWith: {
        auto* prefix = p.values().front().get<QString>();
        if (!prefix)
            throw CloudError(Code::invalidArguments, QStringLiteral("BEGINSWITH needs a text."));
        // A case-sensitive prefix test as a range of UTF-8 byte strings: every text that starts with the
        // prefix sorts at or after it and before prefix + 0xF5, a byte no UTF-8 text contains. No
        // character of the prefix is a wildcard, and the range uses the value index.
        const std::string low = utf8(*prefix);
        const std::string high = low + char(0xF5);
        whereBinds.push_back(utf8(p.key()));
        whereBinds.push_back(low);
        whereBinds.push_back(high);
        return QStringLiteral("EXISTS (SELECT 1 FROM field_values f INDEXED BY field_values_by_record WHERE f.record_id = r.id AND f.key = ? AND "
                              "f.position %1 AND f.kind = 1 AND f.value >= ? AND f.value < ?)")
            .arg(p.kind() == K::anyBeginsWith ? QStringLiteral(">= 0") : QStringLiteral("= -1"));
    }
    }
    return QStringLiteral("0");
}

QString keysetCondition(const std::vector<SortTerm>& terms, const std::vector<std::optional<Bound>>& last, std::vector<Bound>& binds)
{
    auto term = [&](size_t i) {
        if (terms[i].keyBind)
            binds.push_back(*terms[i].keyBind);
        return terms[i].expression;
    };
    // Columns that are never null, all in one direction: one row-value comparison, which an index serves.
    bool plain = true;
    for (size_t i = 0; i < terms.size(); ++i)
        plain = plain && !terms[i].keyBind && terms[i].ascending == terms.front().ascending && last[i].has_value();
    if (plain) {
        QStringList columns;
        QStringList marks;
        for (size_t i = 0; i < terms.size(); ++i) {
            columns << term(i);
            marks << QStringLiteral("?");
            binds.push_back(*last[i]);
        }
        return QStringLiteral("(%1) %2 (%3)")
            .arg(columns.join(QStringLiteral(", ")), terms.front().ascending ? QStringLiteral(">") : QStringLiteral("<"),
                marks.join(QStringLiteral(", ")));
    }
    return rowsAfter(terms, last, 0, binds);
}

// A page cursor's token: the last row's sort values, record name last ({"i": text}, {"d": text},
// {"s": text} or null each).
QByteArray encodeCursorToken(const std::vector<std::optional<Bound>>& values)
{
    QJsonArray after;
    for (const auto& value : values) {
        if (!value) {
            after.append(QJsonValue::Null);
            continue;
        }
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::int64_t>)
                    after.append(QJsonObject{{QStringLiteral("i"), QString::number(v)}});
                else if constexpr (std::is_same_v<V, double>)
                    after.append(QJsonObject{{QStringLiteral("d"), QString::number(v, 'g', 17)}});
                else
                    after.append(QJsonObject{{QStringLiteral("s"), QString::fromStdString(v)}});
            },
            *value);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("after"), after}}).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<std::optional<Bound>>> decodeCursorToken(const QByteArray& token)
{
    const QJsonValue after = QJsonDocument::fromJson(token).object().value(QStringLiteral("after"));
    if (!after.isArray() || after.toArray().isEmpty())
        return std::nullopt;
    std::vector<std::optional<Bound>> values;
    for (const QJsonValue& element : after.toArray()) {
        if (element.isNull()) {
            values.push_back(std::nullopt);
            continue;
        }
        const QJsonObject object = element.toObject();
        bool isNumber = false;
        if (object.size() != 1)
            return std::nullopt;
        if (const QJsonValue i = object.value(QStringLiteral("i")); i.isString()) {
            const qint64 value = i.toString().toLongLong(&isNumber);
            if (!isNumber)
                return std::nullopt;
            values.push_back(Bound(std::int64_t(value)));
        } else if (const QJsonValue d = object.value(QStringLiteral("d")); d.isString()) {
            const double value = d.toString().toDouble(&isNumber);
            if (!isNumber)
                return std::nullopt;
            values.push_back(Bound(value));
        } else if (const QJsonValue text = object.value(QStringLiteral("s")); text.isString()) {
            values.push_back(Bound(utf8(text.toString())));
        } else {
            return std::nullopt;
        }
    }
    // The last value is the record name.
    if (!values.back() || !std::holds_alternative<std::string>(*values.back()))
        return std::nullopt;
    return values;
}

} // namespace platform::embedded
