/*
 * Builds the portal's HTML: the home page, registration, password change, the forgotten-password
 * text, placeholder pages the program opens and the shop pages on their own listener. Every page
 * passes through page(), which puts an escaped title and a ready-made body into one styled
 * template. Registration checks the form, then the name, then spends the per-address budget before
 * the account store hashes anything; the password change runs its whole check inside the login
 * gate so both hashes share the login budgets. Success pages begin with a "<!--SUCCESS-->" marker,
 * placeholder pages with "<!--EMPTY-->".
 */
#include "Login.h"
#include "Portal.h"
#include "ServerLog.h"
#include "TipsPages.h"
#include "base/Gbk.h"

#include "HttpListener.h"

namespace {

const char* const kHtml = "text/html; charset=utf-8";

QString page(const QString& title, const QString& body)
{
    // The title fills both %1 places and is escaped; the body goes in raw, so any member text
    // inside it must already be escaped. A two-argument arg replaces both markers in one pass, so
    // a "%2" inside the title is not substituted again.
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>%1</title><style>"
               "body{font-family:'Noto Sans CJK SC',sans-serif;background:#fdf6f4;color:#333;"
               "margin:0}header{background:#c0392b;color:#fff;padding:12px 24px;font-size:20px}"
               "main{max-width:640px;margin:24px auto;background:#fff;padding:24px;"
               "border-radius:8px;box-shadow:0 1px 4px rgba(0,0,0,.1)}"
               "label{display:block;margin:10px 0 4px}input,select{width:100%;padding:6px;"
               "box-sizing:border-box}button{margin-top:16px;padding:8px 24px;background:#c0392b;"
               "color:#fff;border:0;border-radius:4px}.error{color:#c0392b}a{color:#c0392b}"
               "</style></head><body><header>Velamo 婚礼助手</header><main><h2>%1</h2>%2"
               "</main></body></html>")
        .arg(title.toHtmlEscaped(), body);
}

void sendPage(http::Response& response, const QString& title, const QString& body, int status = 200)
{
    response.status = status;
    response.setContent(page(title, body).toStdString(), kHtml);
}

QString formValue(const http::Request& request, const char* name)
{
    return QString::fromStdString(request.param(name));
}

// After a failed attempt the name and region are filled back in, escaped; the passwords never are.
QString registrationForm(const QString& error, const QString& name, const QString& region)
{
    const QString message =
        error.isEmpty() ? QString() : QStringLiteral("<p class=\"error\">%1</p>").arg(error);
    return message +
           QStringLiteral(
               "<form method=\"post\" action=\"/softreg.php\">"
               "<label>用户名</label><input name=\"name\" maxlength=\"32\" value=\"%1\">"
               "<label>密码</label><input name=\"password\" type=\"password\" maxlength=\"64\">"
               "<label>确认密码</label><input name=\"password2\" type=\"password\" "
               "maxlength=\"64\">"
               "<label>所在地区</label><input name=\"region\" maxlength=\"40\" value=\"%2\">"
               "<button type=\"submit\">注册</button></form>")
               .arg(name.toHtmlEscaped(), region.toHtmlEscaped());
}

void handleRegistration(const PortalContext& context, const http::Request& request,
                        http::Response& response)
{
    const QString name = formValue(request, "name");
    const QString password = formValue(request, "password");
    const QString region = formValue(request, "region").trimmed();
    QString error;
    int status = 200;
    // The checks run in order and only the first failure is kept, so a bad name hides any password
    // problem.
    if (!AccountStore::validName(name))
        error = QStringLiteral("请输入用户名（1至32个字符，首尾不能有空格，不能含“|”）");
    else if (!AccountStore::validPassword(password))
        error = QStringLiteral("请输入密码（1至64个字符）");
    else if (password != formValue(request, "password2"))
        error = QStringLiteral("两次输入的密码不一致");
    else if (region.size() > 40)
        error = QStringLiteral("地区名称太长");
    const QString source = QString::fromStdString(request.remoteAddress);
    AccountStore accounts(context.database, context.config.passwordCost);
    // A name taken costs no hash, and only a registration that will hash spends the budget.
    if (error.isEmpty() && accounts.exists(name).value_or(false))
        error = QStringLiteral("该用户名已被注册，请换一个");
    // The budget is spent only when every other check passed, so rejected forms never use it up.
    if (error.isEmpty() && !context.registrations.take(source)) {
        LogRefused(QStringLiteral("registration of \"%1\" from %2 refused: too many from this "
                                  "address")
                       .arg(name, source));
        error = QStringLiteral("本地址注册次数过多，请稍后再试");
        // Only the budget refusal changes the status; every other error redisplays the form with
        // 200.
        status = 429;
    }
    if (error.isEmpty()) {
        switch (accounts.addUser(name, password, region)) {
        case AccountStore::Result::Ok:
            LogInfo(QStringLiteral("account \"%1\" registered from %2").arg(name, source));
            return sendPage(
                response, QStringLiteral("注册成功"),
                QStringLiteral("<!--SUCCESS--><p>注册成功！请返回软件，用 %1 登录。</p>")
                    .arg(name.toHtmlEscaped()));
        case AccountStore::Result::Exists:
            error = QStringLiteral("该用户名已被注册，请换一个");
            break;
        // Any other result from addUser gets the generic failure message.
        default:
            error = QStringLiteral("注册失败，请稍后再试");
            break;
        }
    }
    sendPage(response, QStringLiteral("免费注册"), registrationForm(error, name, region), status);
}

QString passwordForm(const QString& error, const QString& name)
{
    const QString message =
        error.isEmpty() ? QString() : QStringLiteral("<p class=\"error\">%1</p>").arg(error);
    return message +
           QStringLiteral(
               "<form method=\"post\" action=\"/member/chgpswd.php\">"
               "<label>用户名</label><input name=\"name\" value=\"%1\">"
               "<label>原密码</label><input name=\"old\" type=\"password\">"
               "<label>新密码</label><input name=\"password\" type=\"password\" maxlength=\"64\">"
               "<label>确认新密码</label><input name=\"password2\" type=\"password\" "
               "maxlength=\"64\">"
               "<button type=\"submit\">修改密码</button></form>")
               .arg(name.toHtmlEscaped());
}

void handlePasswordChange(const PortalContext& context, const http::Request& request,
                          http::Response& response)
{
    const QString name = formValue(request, "name");
    const QString password = formValue(request, "password");
    const QHostAddress source(QString::fromStdString(request.remoteAddress));
    QString error;
    // Both hashes (the old password's check, the new one's hash) run on the logins' pool,
    // under the same budgets as a login.
    const LoginGate::Verdict verdict = context.logins.run(source, name, [&] {
        AccountStore accounts(context.database, context.config.passwordCost);
        const auto stored = accounts.storedPassword(name);
        if (stored.failed) {
            error = QStringLiteral("修改失败，请稍后再试");
            // A database failure returns NotChecked rather than Failed, with its own message.
            return LoginGate::Attempt::NotChecked;
        }
        // An unknown name and a wrong old password get the same message and both return Failed;
        // only the log tells them apart.
        if (!stored || !PasswordMatches(formValue(request, "old"), *stored)) {
            error = QStringLiteral("用户名或原密码错误");
            LogFailedLogin(source, name,
                           stored ? QStringLiteral("wrong password on the password page")
                                  : QStringLiteral("no such account on the password page"));
            return LoginGate::Attempt::Failed;
        }
        // The new password is judged only after the old one matched, so these errors still return
        // Matched.
        if (!AccountStore::validPassword(password))
            error = QStringLiteral("请输入新密码（1至64个字符）");
        else if (password != formValue(request, "password2"))
            error = QStringLiteral("两次输入的新密码不一致");
        else if (accounts.setPassword(name, password) != AccountStore::Result::Ok)
            error = QStringLiteral("修改失败，请稍后再试");
        return LoginGate::Attempt::Matched;
    });
    // When the gate holds the attempt back the closure never ran and this message is the only
    // error.
    if (verdict != LoginGate::Verdict::Started) {
        LogHeldBackLogin(source, name, verdict);
        error = QStringLiteral("尝试次数过多，请稍后再试");
    }
    // Any error redisplays the form, with status 200 and the submitted name.
    if (!error.isEmpty()) {
        LogRefused(QStringLiteral("password change for \"%1\" refused").arg(name.left(40)));
        return sendPage(response, QStringLiteral("修改密码"), passwordForm(error, name));
    }
    LogInfo(QStringLiteral("password of \"%1\" changed").arg(name));
    sendPage(response, QStringLiteral("修改密码"),
             QStringLiteral("<!--SUCCESS--><p>密码修改成功，下次登录请使用新密码。</p>"));
}

struct PlainPage
{
    const char* path;
    const char* title;
    const char* text;
};

// The pages the program opens that have nothing of their own to show yet. They carry the
// "<!--EMPTY-->" marker, so a task that links one keeps its browser pane closed.
const PlainPage kPlainPages[] = {
    {"/album/", "婚礼相册", "在这里上传和分享婚礼中的幸福瞬间。相册功能正在建设中，敬请期待。"},
    {"/card/", "电子喜帖", "为亲朋好友制作并发送电子喜帖。喜帖功能正在建设中，敬请期待。"},
    {"/bbs/", "婚礼论坛", "和大家分享婚礼的幸福、忙碌与兴奋。论坛正在建设中，敬请期待。"},
    {"/weddingzone/index.php", "结婚告白", "把您的婚礼信息发布到网上，让朋友们来访问和祝福。"},
    {"/soft/sharebudget.php", "看看别人的结婚预算", "这里将展示其他新人愿意分享的结婚预算。"},
    {"/soft/shoplist.php", "商家查询",
     "按地区查找婚纱摄影、酒店、婚庆等商家。商家名录正在整理中。"},
    {"/download/", "软件下载", "请向本服务器的管理员索取 Velamo 的最新版本。"},
    {"/download/Tamsa.rar", "软件下载", "请向本服务器的管理员索取 Velamo 的最新版本。"},
};

// Lists every placeholder page except the .rar download, then the registration link; the paths and
// titles are the fixed strings in kPlainPages and go in unescaped.
QString homeBody()
{
    QString links;
    for (const PlainPage& p : kPlainPages) {
        if (QByteArray(p.path).endsWith(".rar"))
            continue;
        links += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                     .arg(QLatin1String(p.path), QString::fromUtf8(p.title));
    }
    return QStringLiteral("<p>欢迎来到 Velamo 婚礼社区。</p><ul>%1"
                          "<li><a href=\"/softreg.php\">免费注册</a></li></ul>")
        .arg(links);
}

} // namespace

void AddPortalPages(HttpListener& server, PortalContext context)
{
    using http::Request;
    using http::Response;
    server.get("/", [](const Request&, Response& response) {
        sendPage(response, QStringLiteral("Velamo 婚礼社区"), homeBody());
    });
    server.get("/softreg.php", [](const Request&, Response& response) {
        sendPage(response, QStringLiteral("免费注册"), registrationForm({}, {}, {}));
    });
    server.post("/softreg.php", [context](const Request& request, Response& response) {
        handleRegistration(context, request, response);
    });
    // The form opens with the name prefilled, decoded from the GBK bytes in n.
    server.get("/member/chgpswd.php", [](const Request& request, Response& response) {
        // The program passes the name URL-encoded from its GBK bytes.
        const QString name = Gbk::decode(QByteArray::fromStdString(request.param("n")));
        sendPage(response, QStringLiteral("修改密码"), passwordForm({}, name));
    });
    server.post("/member/chgpswd.php", [context](const Request& request, Response& response) {
        handlePasswordChange(context, request, response);
    });
    server.get("/login.php", [](const Request&, Response& response) {
        sendPage(
            response, QStringLiteral("忘记密码"),
            QStringLiteral("<p>为了您的账户安全，密码只保存为无法还原的摘要，不能找回原密码。</p>"
                           "<p>请联系本服务器的管理员为您设置新密码，然后用新密码登录，"
                           "并在软件的“修改密码”中改成只有您知道的密码。</p>"));
    });
    // Each placeholder page gets its own GET route; the lambda copies the struct, whose pointers
    // refer to string literals.
    for (const PlainPage& plain : kPlainPages) {
        server.get(plain.path, [plain](const Request&, Response& response) {
            sendPage(response, QString::fromUtf8(plain.title),
                     QStringLiteral("<!--EMPTY--><p>%1</p><p><a href=\"/\">返回首页</a></p>")
                         .arg(QString::fromUtf8(plain.text)));
        });
    }
    AddTopicPages(server);
}

// The configuration is unused; "/" and "/product_soft.php" share the one handler built here.
void AddShopPages(HttpListener& server, const ServerConfig&)
{
    using http::Request;
    using http::Response;
    const auto shop = [](const Request&, Response& response) {
        sendPage(response, QStringLiteral("婚礼购物"),
                 QStringLiteral("<p>喜糖、请柬、婚纱、饰品……婚礼所需，一站购齐。</p>"
                                "<ul><li>精选喜糖礼盒</li><li>中式与西式请柬</li>"
                                "<li>婚礼布置用品</li></ul><p>商城正在筹备中，敬请期待。</p>"));
    };
    server.get("/", shop);
    server.get("/product_soft.php", shop);
}
