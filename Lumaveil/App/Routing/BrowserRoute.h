#pragma once
// The value naming one page of the main window.
#include "LumaveilKit/Records/GalleryLinks.h"
#include "LumaveilKit/Records/LumaveilRecord.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace lumaveil {

// Catalog items shown one after another on the detail page, opened at one of them.
class LumaveilDetailSequence {
public:
    // Keeps the first record of each record name, in the given order.
    LumaveilDetailSequence(const std::vector<LumaveilRecord>& lumaveils, QString selectedLumaveilID);

    const std::vector<LumaveilRecord>& lumaveils() const { return m_lumaveils; }
    const QString& selectedLumaveilID() const { return m_selectedLumaveilID; }
    // The record named by the selected id, else the first record.
    std::optional<LumaveilRecord> selectedLumaveil() const;

    bool operator==(const LumaveilDetailSequence& other) const;

private:
    std::vector<LumaveilRecord> m_lumaveils;
    QString m_selectedLumaveilID;
};

class BrowserRoute {
public:
    // Declaration order is the case index.
    enum class Kind {
        library,
        feedback,
        settings,
        discover,
        browse,
        browseSectionQuery,
        newest,
        browseCategory,
        editor,
        search,
        lumaveilDetail,
        lumaveilDetailSequence,
        userProfile,
        playlists,
        playlistDetail,
        trending,
    };

    static BrowserRoute library() { return BrowserRoute(Kind::library); }
    static BrowserRoute feedback() { return BrowserRoute(Kind::feedback); }
    static BrowserRoute settings() { return BrowserRoute(Kind::settings); }
    static BrowserRoute discover() { return BrowserRoute(Kind::discover); }
    static BrowserRoute browse() { return BrowserRoute(Kind::browse); }
    static BrowserRoute browseSectionQuery(BrowseSectionQuery query);
    static BrowserRoute newest() { return BrowserRoute(Kind::newest); }
    static BrowserRoute browseCategory(QString identifier);
    static BrowserRoute editor() { return BrowserRoute(Kind::editor); }
    static BrowserRoute search(QString text);
    static BrowserRoute lumaveilDetail(LumaveilRecord record);
    static BrowserRoute lumaveilDetailSequence(LumaveilDetailSequence sequence);
    static BrowserRoute userProfile(QString userID);
    static BrowserRoute playlists() { return BrowserRoute(Kind::playlists); }
    static BrowserRoute playlistDetail(QUuid playlistID);
    // Every catalog lumaveil, the fastest growing first.
    static BrowserRoute trending() { return BrowserRoute(Kind::trending); }

    // A route path of the catalog ("/search/neon-city", "/category/anime", "/browse?…"); none when
    // unsupported.
    static std::optional<BrowserRoute> fromPath(const QString& path);

    Kind kind() const { return m_kind; }
    QString title() const;
    QString symbol() const;
    QString id() const;
    QString analyticsID() const;

    // Payloads; each is present only for its case.
    const BrowseSectionQuery* query() const { return std::get_if<BrowseSectionQuery>(&m_payload); }
    const QString* text() const { return std::get_if<QString>(&m_payload); }
    const LumaveilRecord* record() const { return std::get_if<LumaveilRecord>(&m_payload); }
    const LumaveilDetailSequence* sequence() const { return std::get_if<LumaveilDetailSequence>(&m_payload); }
    const QUuid* playlistID() const { return std::get_if<QUuid>(&m_payload); }

    bool operator==(const BrowserRoute& other) const;

private:
    using Payload = std::variant<std::monostate, BrowseSectionQuery, QString, LumaveilRecord, LumaveilDetailSequence, QUuid>;
    explicit BrowserRoute(Kind kind, Payload payload = {}) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    Payload m_payload;
};

size_t qHash(const LumaveilDetailSequence& sequence, size_t seed = 0);
size_t qHash(const BrowserRoute& route, size_t seed = 0);

} // namespace lumaveil
