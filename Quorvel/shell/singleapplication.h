#ifndef SINGLEAPPLICATION_H
#define SINGLEAPPLICATION_H

#include <QApplication>

class SingleApplicationPrivate;

// The program's application object: only one instance runs per user and
// data folder. A later start greets the running one and ends with status 0.
// The program's version and its file's path make other instances too,
// unless left out (as the program does: a copy of another version or from
// another folder would otherwise run beside it on the same stores).
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    enum Option
    {
        PerUser = 1,
        NotifyOnSecondary = 4,
        IgnoreVersion = 8,
        IgnorePath = 16
    };
    // What the program runs with: one instance per user and data folder.
    static const int ProgramOptions = PerUser | IgnoreVersion | IgnorePath;

    SingleApplication(int& argc, char* argv[], bool allowSecondary = false,
                      int options = ProgramOptions, int timeout = 100);
    ~SingleApplication() override;

    // Gives up the guard ahead of a restart so the new process can claim it.
    void releaseGuard();
    // Takes the guard again after a restart that did not start; true when
    // this process is the primary once more.
    bool reclaimGuard();

signals:
    void instanceStarted();
    void receivedMessage(uint instanceId, QByteArray message);

private:
    friend class SingleApplicationPrivate;
    SingleApplicationPrivate* d;
    int guardOptions;
    int guardTimeout;
};

#endif // SINGLEAPPLICATION_H
