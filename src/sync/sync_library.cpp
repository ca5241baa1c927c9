// The sync library: what the program loads once its window is on screen, with Qt's network
// stack behind it.
#include "calendar_finder.h"
#include "sync_service.h"
#include "sync_session.h"

#include <qt6keychain/keychain.h>

namespace davudor {

namespace {

// Every call makes its own worker as a direct child of the service. That parentage is what lets
// stop() find the unfinished ones by type, so a new kind of worker needs the same parent and a
// line in stop().
class network_sync_service : public sync_service {
public:
    using sync_service::sync_service;

    void find_calendars(const QUrl& address, const QString& user, const QString& password,
                        const QString& trusted_certificate, std::function<void(const calendar_search&)> done) override
    {
        auto* finder = new calendar_finder(user, password, trusted_certificate, this);
        finder->find(address, [finder, done = std::move(done)](const calendar_search& found) {
            // Deferred, because this lambda is run by the finder and stored in it: deleting at
            // once would destroy done before the next line calls it.
            finder->deleteLater();
            done(found);
        });
    }

    void sync(const sync_account& account, book_side& book, TDateTime now,
              std::function<void(int, int)> progress, std::function<void(const sync_outcome&)> done) override
    {
        auto* session = new sync_session(account, book, now, this);
        // An empty std::function throws when called, so the signal is connected only when there is
        // a receiver.
        if (progress)
            connect(session, &sync_session::progress, this, [progress](int answered, int total) { progress(answered, total); });
        session->start([session, done = std::move(done)](const sync_outcome& outcome) {
            session->deleteLater();
            done(outcome);
        });
    }

    void read_password(const QString& account, std::function<void(std::optional<QString>)> done) override
    {
        auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("Davudor"), this);
        job->setInsecureFallback(false); // never a file of its own
        job->setKey(account);
        connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
            // Any error, a missing entry included, reaches the caller as no password.
            done(job->error() == QKeychain::NoError ? std::optional<QString>(job->textData()) : std::nullopt);
        });
        job->start();
    }

    void store_password(const QString& account, const QString& password, std::function<void(bool)> done) override
    {
        auto* job = new QKeychain::WritePasswordJob(QStringLiteral("Davudor"), this);
        job->setInsecureFallback(false);
        job->setKey(account);
        job->setTextData(password);
        connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] { done(job->error() == QKeychain::NoError); });
        job->start();
    }

    void stop() override
    {
        // Jobs are only cut off from this object, not deleted; a store request already under way
        // may still complete.
        for (QKeychain::Job* job : findChildren<QKeychain::Job*>(Qt::FindDirectChildrenOnly))
            job->disconnect(this);
        // Their clients drop every request still out, and no callback runs.
        qDeleteAll(findChildren<calendar_finder*>(Qt::FindDirectChildrenOnly));
        // Deleted at once rather than with deleteLater(), so that nothing is left to call back
        // when stop() returns.
        qDeleteAll(findChildren<sync_session*>(Qt::FindDirectChildrenOnly));
    }
};

} // namespace

} // namespace davudor

// C linkage keeps the exported name equal to SYNC_LIBRARY_ENTRY. The signature must match
// make_sync_service_fn, as a lookup by name checks no types.
extern "C" Q_DECL_EXPORT davudor::sync_service* davudor_make_sync_service(QObject* parent)
{
    return new davudor::network_sync_service(parent);
}
