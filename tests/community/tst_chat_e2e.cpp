#include <QTest>
class TestChatE2e : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(TestChatE2e)
#include "tst_chat_e2e.moc"
