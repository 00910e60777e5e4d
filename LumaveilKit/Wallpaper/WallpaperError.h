#pragma once

#include "TovraniFoundation/Error.h"

namespace lumaveil {

// The wallpaper store's own errors.
class WallpaperError : public tovrani::Error {
public:
    enum class Code { storeNotFound, invalidConfiguration, decodingFailed };

    explicit WallpaperError(Code code) : Error(message(code)), m_code(code) {}
    Code code() const { return m_code; }
    QString typeName() const override { return QStringLiteral("WallpaperError"); }

    static QString message(Code code)
    {
        switch (code) {
        case Code::storeNotFound: return QStringLiteral("Wallpaper store not found");
        case Code::invalidConfiguration: return QStringLiteral("Invalid wallpaper configuration");
        case Code::decodingFailed: return QStringLiteral("Failed to decode wallpaper data");
        }
        return {};
    }

private:
    Code m_code;
};

// The property-list reader's or writer's failure.
class PropertyListError : public tovrani::Error {
public:
    explicit PropertyListError(QString message) : Error(std::move(message)) {}
    QString typeName() const override { return QStringLiteral("PropertyListError"); }
};

// A failed read, write or replace of a file, with the path and the system's reason.
class FileOperationError : public tovrani::Error {
public:
    explicit FileOperationError(QString message) : Error(std::move(message)) {}
    QString typeName() const override { return QStringLiteral("FileOperationError"); }
};

} // namespace lumaveil
