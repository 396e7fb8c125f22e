/*
 * Builds a TFormMain over a database in a temporary folder, with hooks that capture this fixture
 * and write into its public fields. The constructor points the account folder at that temporary
 * folder and fills the session. A test sets prepare, loginSucceeds and newsReply first, then calls
 * create(), which runs FormCreate. Afterwards it reads the counters and lists the hooks have
 * filled.
 */
#pragma once

#include "SqlHelpers.h"
#include "app/main/TFormMain.h"
#include "base/Settings.h"
#include "net/Htep.h"
#include "store/DataModule.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>

// A main window over a fresh account database made from the real template, with a login that
// only opens the database (no server) and hooks that record what the window asked for.
class MainFixture : public SqlHelpers
{
public:
    // Each fixture passes data a freshly made UUID string, so no two fixtures give it the same
    // one.
    MainFixture() : data(nullptr, QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        Settings settings;
        settings.programDir = qEnvironmentVariable("VELAMO_BIN_DIR");
        settings.accountDir = dir.path();
        SetAppSettings(settings);
        session.setUserName(QStringLiteral("张三"));
        session.setLocation(QString());
        session.setCid(QStringLiteral("c1"));

        // Makes the user's database if needed and connects it before prepare runs, so prepare sees
        // that connection. The created flag it gets back is ignored. The return value lets a test
        // make login fail.
        hooks.login = [this](TFormMain&) {
            const QString name = TDataModule1::UserDatabaseName(session.userName());
            bool created = false;
            data.CreateUserDatabase(name, created);
            data.ConnectUserDatabase(name);
            if (prepare)
                prepare();
            return loginSucceeds;
        };
        hooks.openGuide = [this](TFormMain& window) {
            // Tells whether the guide was opened before the window was shown.
            guideOpenedWhileHidden = !window.isVisible();
            ++guideOpened;
        };
        hooks.openFeature = [this](TFormMain&, Feature feature) {
            features << FeatureNumber(feature);
        };
        hooks.sendRequest = [this](const TXMLClientSend& request) {
            // Incrementing requestSeq before use numbers the first request 1.
            requests << RequestText(request, ++requestSeq);
        };
        hooks.httpGet = [this](const QString& url) {
            gets << url;
            // Every GET gets the same reply, which is empty unless the test set newsReply.
            return newsReply;
        };
        hooks.closeUpload = [this](TFormMain&) { ++uploads; };
        hooks.quit = [this] { ++quits; };
    }

    TFormMain& create()
    {
        window = std::make_unique<TFormMain>(data, session, hooks);
        // Keeps FormCreate's result; the hooks may already have run during this call.
        created = window->FormCreate();
        return *window;
    }

    QSqlDatabase db() const override { return data.database(); }

    QTemporaryDir dir;
    TDataModule1 data;
    LoginSession session;
    MainHooks hooks;
    std::function<void()> prepare;
    bool loginSucceeds = true;
    // Declared after data, session and hooks, so the window is destroyed before the objects its
    // hooks use.
    std::unique_ptr<TFormMain> window;
    bool created = false;

    int guideOpened = 0;
    bool guideOpenedWhileHidden = false;
    QList<int> features;
    QStringList requests; // as the dispatcher would send them, numbered from 1
    quint64 requestSeq = 0;
    QStringList gets;
    QString newsReply;
    int uploads = 0;
    int quits = 0;
};
