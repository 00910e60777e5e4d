#pragma once

// Queries of the cloud record service. Predicates are trees of data, never parsed from text, so no
// caller's text can change what a query does.

#include "Platform/Cloud/CloudRecord.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Predicate {
public:
    enum class Kind { truePredicate, comparison, in, beginsWith, anyComparison, anyIn, anyBeginsWith, andPredicate, orPredicate, notPredicate };
    enum class Operator { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual };

    // Keys: a field key, or "creationDate" / "modificationDate" for the system dates, or "recordID"
    // (compared with a Reference) for the record itself.
    static Predicate truePredicate();
    static Predicate compare(QString key, Operator op, FieldValue value);
    static Predicate equal(QString key, FieldValue value) { return compare(std::move(key), Operator::equal, std::move(value)); }
    static Predicate in(QString key, FieldList values);
    static Predicate beginsWith(QString key, QString prefix);
    // Over list fields: any element satisfies the test.
    static Predicate anyCompare(QString key, Operator op, FieldValue value);
    static Predicate anyIn(QString key, FieldList values);
    static Predicate anyBeginsWith(QString key, QString prefix);
    static Predicate allOf(std::vector<Predicate> operands);
    static Predicate anyOf(std::vector<Predicate> operands);
    static Predicate negation(Predicate operand);

    Kind kind() const { return m_kind; }
    Operator op() const { return m_op; }
    const QString& key() const { return m_key; }
    const FieldList& values() const { return m_values; }
    const std::vector<Predicate>& operands() const { return m_operands; }

    bool operator==(const Predicate&) const = default;

private:
    Kind m_kind = Kind::truePredicate;
    Operator m_op = Operator::equal;
    QString m_key;
    FieldList m_values;
    std::vector<Predicate> m_operands;
};

struct SortDescriptor {
    QString key; // field key, "creationDate" or "modificationDate"
    bool ascending = true;
    bool operator==(const SortDescriptor&) const = default;
};

struct Query {
    Query() = default;
    explicit Query(QString type, Predicate filter = Predicate::truePredicate(), std::vector<SortDescriptor> sorts = {})
        : recordType(std::move(type))
        , predicate(std::move(filter))
        , sortDescriptors(std::move(sorts))
    {
    }

    QString recordType;
    Predicate predicate = Predicate::truePredicate();
    std::vector<SortDescriptor> sortDescriptors;

    bool operator==(const Query&) const = default;
};

// Where a query's next page starts. Opaque to callers; only the backend that made it reads it.
class QueryCursor {
public:
    QueryCursor(std::shared_ptr<const Query> query, std::optional<RecordZoneID> zoneID, QByteArray token)
        : m_query(std::move(query))
        , m_zoneID(std::move(zoneID))
        , m_token(std::move(token))
    {
    }
    const std::shared_ptr<const Query>& query() const { return m_query; }
    const std::optional<RecordZoneID>& zoneID() const { return m_zoneID; }
    const QByteArray& token() const { return m_token; }

private:
    std::shared_ptr<const Query> m_query;
    std::optional<RecordZoneID> m_zoneID;
    QByteArray m_token;
};

} // namespace platform
