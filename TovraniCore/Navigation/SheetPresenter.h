#pragma once

// Shows pages as modal sheets inside a window and tells when one ended. The QML presenter puts each
// page in a modal `SheetPopup` over the host's window; tests use a presenter of their own.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSizeF>

namespace tovrani {

class SheetPresenter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Shows `page` at `size` as a sheet of `host`'s window; false when it cannot be shown.
    virtual bool present(QQuickItem* host, QQuickItem* page, QSizeF size) = 0;
    // Closes the sheet showing `page`; sheetDidEnd follows once it is closed.
    virtual void dismiss(QQuickItem* page) = 0;
    // The sheets still open on a window.
    virtual int attachedSheetCount(const QQuickWindow* window) const = 0;

    // The application's presenter: modal popups in the host's window.
    static SheetPresenter& shared();

Q_SIGNALS:
    // A sheet of `window` closed, whoever closed it.
    void sheetDidEnd(QQuickWindow* window);
};

class PopupSheetPresenter : public SheetPresenter {
    Q_OBJECT

public:
    using SheetPresenter::SheetPresenter;

    bool present(QQuickItem* host, QQuickItem* page, QSizeF size) override;
    void dismiss(QQuickItem* page) override;
    int attachedSheetCount(const QQuickWindow* window) const override;

private:
    struct Sheet {
        QPointer<QObject> popup;
        QPointer<QQuickWindow> window;
    };
    Q_SLOT void popupClosed();

    QHash<QQuickItem*, Sheet> m_sheets;
};

} // namespace tovrani
