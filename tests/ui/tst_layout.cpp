#include "AppRootView.h"
#include "app/AppStateHolders.h"
#include "app/FontPreloader.h"
#include "l10n/AppLocalizations.h"
#include "send/PickedFile.h"
#include "settings/LanguageNotifier.h"
#include "ui/LocalScreenController.h"
#include "ui/SettingsScreenController.h"
#include "ui/ShellController.h"
#include "ui/TextLineHeight.h"
#include "ui/Theme.h"
#include "ui/UpdateBannerController.h"
#include "update/WinUpdateInfo.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickView>
#include <QTextCursor>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

namespace {

// Roles of the things a user presses or types into.
bool interactive(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    if (!face)
        return false;
    switch (face->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// The part of the item a user sees: its scene rectangle cut by every clipping ancestor; empty when hidden.
QRectF seen(QQuickItem* item) {
    if (!item->isVisible() || item->opacity() <= 0 || item->width() <= 0 || item->height() <= 0)
        return {};
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->opacity() <= 0)
            return {};
        if (up->clip())
            rect &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    return rect;
}

bool isAncestor(QQuickItem* up, QQuickItem* item) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (p == up)
            return true;
    }
    return false;
}

QString describe(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    const QString name = face ? face->text(QAccessible::Name) : QString();
    return QStringLiteral("\"%1\" (%2)")
        .arg(name.isEmpty() ? item->objectName() : name, QString::fromLatin1(item->metaObject()->className()));
}

void collect(QQuickItem* item, QList<QQuickItem*>& controls, QList<QQuickItem*>& texts) {
    if (!item->isVisible())
        return;
    // The empty page's full-size target lies beneath every control by design: a click on a free spot.
    if (interactive(item) && item->objectName() != QLatin1String("sendOptionsArea"))
        controls << item;
    if (item->inherits("QQuickText"))
        texts << item;
    for (QQuickItem* child : item->childItems())
        collect(child, controls, texts);
}

// Whether a screen reader reaches the text: as a static text or heading of its own, or inside an accessible
// control whose name or description holds it.
bool isRead(QQuickItem* text) {
    const QString shown = text->property("text").toString().trimmed();
    if (shown.isEmpty())
        return true;
    for (QQuickItem* item = text; item; item = item->parentItem()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        if (!face || face->role() == QAccessible::NoRole || face->role() == QAccessible::Client)
            continue;
        if (item == text && (face->role() == QAccessible::StaticText || face->role() == QAccessible::Heading))
            return !face->text(QAccessible::Name).isEmpty();
        if (face->text(QAccessible::Name).contains(shown, Qt::CaseInsensitive) ||
            face->text(QAccessible::Description).contains(shown, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// Every screen in every language, at the smallest window and at the start size: no text of ours is cut where
// the layout has room for it (a second line it may take, a wider slot), and no two controls lie on each
// other.
class TestLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> _view;

    DesktopRoot& root() const { return AppRootView::rootOf(_view.get()); }
    QObject* find(const char* name) const { return _view->rootObject()->findChild<QObject*>(name); }

    // What is wrong with the window as it is now drawn; the topmost layer only (an open dialog).
    QStringList problems(const QString& where) {
        QTest::qWait(50);
        QQuickItem* layer = _view->contentItem();
        QList<QQuickItem*> controls;
        QList<QQuickItem*> texts;
        // An open dialog sits in the overlay: only what is above the dimming counts.
        QQuickItem* top = nullptr;
        for (QQuickItem* child : layer->childItems()) {
            if (child->isVisible() && child->inherits("QQuickOverlay"))
                top = child;
        }
        QList<QQuickItem*> popups;
        if (top) {
            for (QQuickItem* child : top->childItems()) {
                if (child->isVisible() && !child->inherits("QQuickRectangle"))
                    popups << child;
            }
        }
        if (popups.isEmpty()) {
            collect(layer, controls, texts);
        } else {
            for (QQuickItem* popup : popups)
                collect(popup, controls, texts);
        }
        QStringList found;
        for (QQuickItem* text : std::as_const(texts)) {
            if (!text->property("truncated").toBool() || seen(text).isEmpty())
                continue;
            found << QStringLiteral("%1: cut text \"%2\" (%3 px wide, %4 lines)")
                         .arg(where, text->property("text").toString())
                         .arg(text->width())
                         .arg(text->property("lineCount").toInt());
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            const QRectF a = seen(controls.at(i));
            if (a.isEmpty())
                continue;
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                if (isAncestor(controls.at(i), controls.at(j)) || isAncestor(controls.at(j), controls.at(i)))
                    continue;
                const QRectF both = a & seen(controls.at(j));
                if (both.width() > 1 && both.height() > 1)
                    found << QStringLiteral("%1: %2 overlaps %3")
                                 .arg(where, describe(controls.at(i)), describe(controls.at(j)));
            }
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase() {
        // The app's own faces, as the app loads them at start: the measures are theirs.
        for (const QString& file : FontPreloader::defaultFiles())
            QVERIFY2(QFontDatabase::addApplicationFont(file) >= 0, qPrintable(file));
        QString error;
        _view = showAppRoot(&error);
        QVERIFY2(_view, qPrintable(error));
    }
    void cleanupTestCase() { _view.reset(); }

    // Live numbers are set in the face whose ten digits share one width (the text face's do not), in every
    // weight they are drawn in.
    void figuresKeepTheirWidth() {
        for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold}) {
            QFont figures(Theme::figuresFont());
            figures.setPixelSize(13);
            figures.setWeight(weight);
            QCOMPARE(QFontInfo(figures).family(), Theme::figuresFont());
            const QFontMetricsF metrics(figures);
            for (char digit = '1'; digit <= '9'; ++digit)
                QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), metrics.horizontalAdvance(QLatin1Char('0')));
        }
        QFont text(Theme::textFont());
        text.setPixelSize(13);
        QVERIFY(QFontMetricsF(text).horizontalAdvance(QLatin1Char('1')) !=
                QFontMetricsF(text).horizontalAdvance(QLatin1Char('0')));
    }

    // Every line of the document is as high as asked, also for paragraphs typed or pasted later and after the
    // whole text is replaced; the undo history keeps only the typing.
    void lineHeightHoldsThroughEdits() {
        QTextDocument document;
        document.setDefaultFont(QFont(Theme::monoFont()));
        const qreal pixels = 20.15;
        QVERIFY(TextLineHeight::apply(document, pixels));
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("one\ntwo\nthree"));
        QVERIFY(!TextLineHeight::needs(document, pixels));
        const auto height = [&] {
            return document.documentLayout()->documentSize().height() - 2 * document.documentMargin();
        };
        QCOMPARE(qRound(height()), qRound(3 * pixels));
        document.setPlainText(QStringLiteral("a\nb"));
        QVERIFY(TextLineHeight::needs(document, pixels));
        QVERIFY(TextLineHeight::apply(document, pixels));
        QCOMPARE(qRound(height()), qRound(2 * pixels));
    }

    // Every text that is on screen reaches a screen reader, on each page and in the composer.
    void everyTextIsRead() {
        root().holders().language().setLanguage(QStringLiteral("en"));
        _view->resize(1140, 720);
        QStringList unread;
        const auto check = [&](const QString& where) {
            QTest::qWait(50);
            QList<QQuickItem*> controls;
            QList<QQuickItem*> texts;
            collect(_view->contentItem(), controls, texts);
            for (QQuickItem* text : std::as_const(texts)) {
                if (!seen(text).isEmpty() && !isRead(text))
                    unread << QStringLiteral("%1: \"%2\"").arg(where, text->property("text").toString());
            }
        };
        LocalScreenController& transfer = root().transfer();
        QMetaObject::invokeMethod(&root().shell(), "backToTransfer");
        check(QStringLiteral("send"));
        transfer.setMode(LocalScreenController::ReceiveMode);
        check(QStringLiteral("receive"));
        transfer.setMode(LocalScreenController::SendMode);
        QObject* composer = find("textComposer");
        QMetaObject::invokeMethod(composer, "open");
        QTRY_VERIFY(composer->property("opened").toBool());
        check(QStringLiteral("composer"));
        QMetaObject::invokeMethod(composer, "close");
        QTRY_VERIFY(!composer->property("visible").toBool());
        QMetaObject::invokeMethod(&root().shell(), "openSettings");
        for (int category = 0; category < 5; ++category) {
            root().settings().setProperty("category", category);
            check(QStringLiteral("settings %1").arg(category));
        }
        QMetaObject::invokeMethod(&root().shell(), "backToTransfer");
        unread.removeDuplicates();
        QVERIFY2(unread.isEmpty(), qPrintable(unread.join(QLatin1Char('\n'))));
    }

    void everyScreenFits_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const AppLocalizations* catalogue : AppLocalizations::all()) {
            const QString code = catalogue->localeName();
            for (const QSize size : {QSize(760, 600), QSize(1140, 720)})
                QTest::addRow("%s %dx%d", qPrintable(code), size.width(), size.height()) << code << size;
        }
    }
    void everyScreenFits() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        root().holders().language().setLanguage(language);
        _view->resize(size);
        QTRY_COMPARE(_view->rootObject()->width(), double(size.width()));

        QStringList found;
        QObject* shell = &root().shell();
        LocalScreenController& transfer = root().transfer();
        QMetaObject::invokeMethod(shell, "backToTransfer");
        found << problems(QStringLiteral("send"));
        transfer.setMode(LocalScreenController::ReceiveMode);
        found << problems(QStringLiteral("receive"));
        transfer.setMode(LocalScreenController::SendMode);

        QObject* composer = find("textComposer");
        QMetaObject::invokeMethod(composer, "open");
        QTRY_VERIFY(composer->property("opened").toBool());
        found << problems(QStringLiteral("composer"));
        QMetaObject::invokeMethod(composer, "close");
        QTRY_VERIFY(!composer->property("visible").toBool());

        QMetaObject::invokeMethod(shell, "openSettings");
        for (int category = 0; category < 5; ++category) {
            root().settings().setProperty("category", category);
            found << problems(QStringLiteral("settings %1").arg(category));
        }
        QMetaObject::invokeMethod(shell, "backToTransfer");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The update card with its longest text covers no control at any width from the smallest up, on the
    // empty page and over a basket with its send button.
    void updateCardCoversNothing_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("basket");
        for (const QSize size :
             {QSize(760, 600), QSize(1060, 720), QSize(1119, 720), QSize(1140, 720), QSize(1920, 1040)}) {
            for (const bool basket : {false, true})
                QTest::addRow("%dx%d%s", size.width(), size.height(), basket ? " basket" : "") << size << basket;
        }
    }
    void updateCardCoversNothing() {
        QFETCH(QSize, size);
        QFETCH(bool, basket);
        root().holders().language().setLanguage(QStringLiteral("de"));
        _view->resize(size);
        QTRY_COMPARE(_view->rootObject()->width(), double(size.width()));
        QMetaObject::invokeMethod(&root().shell(), "backToTransfer");
        LocalScreenController& transfer = root().transfer();
        transfer.setMode(LocalScreenController::SendMode);
        if (basket)
            transfer.addFiles(
                {PickedFile{QStringLiteral("/home/mira/notes.pdf"), QStringLiteral("notes.pdf"), 310'000}});
        const QVariantMap manifest{{"version", "1.2.0+30"},
                                   {"url", "https://updates.example/releases/1.2.0"},
                                   {"installer", "https://updates.example/Lumadrop-Setup-1.2.0+30.deb"},
                                   {"sha256", QString(64, QLatin1Char('0'))}};
        UpdateBannerController::Inputs update;
        update.available = WinUpdateInfo::fromManifest(manifest, QStringLiteral("updates.example"));
        update.transferBusy = true;
        root().updateBanner().show(update);
        auto* card = qobject_cast<QQuickItem*>(find("updateBanner"));
        QTRY_COMPARE(card->opacity(), 1.0);
        const QStringList found = problems(QStringLiteral("update card"));
        root().updateBanner().show({});
        transfer.clearBasket();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
