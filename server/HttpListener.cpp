#include "HttpListener.h"

#include "ServerLog.h"

#include <QByteArray>
#include <QHostAddress>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <microhttpd.h>

#include <optional>

using Clock = std::chrono::steady_clock;

std::string http::Request::param(const char* name) const
{
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
}

std::string http::Request::header(const char* name) const
{
    const auto found = headers.find(QByteArray(name).toLower().toStdString());
    return found == headers.end() ? std::string() : found->second;
}

// One TCP connection: its socket and whether a request head is on its way, and since when.
struct HttpListener::Connection
{
    MHD_socket socket = MHD_INVALID_SOCKET;
    std::string address;
    std::string target;                           // the current request's target as sent
    Clock::time_point headStarted = Clock::now(); // of the current request
    bool inHead = true;
    bool cut = false;
    // The body on its way: what it brought in the current window, and since when.
    bool inBody = false;
    size_t windowBytes = 0;
    Clock::time_point windowStarted;
};

// One request from its head to its answer.
struct HttpListener::Exchange
{
    const Route* route = nullptr;
    http::Request request;
    std::unique_ptr<http::Upload> upload;
    std::string body;
    size_t received = 0;                 // bytes of the body so far
    std::optional<http::Response> early; // known before the body's end
    bool answered = false;
    qsizetype held = 0; // of the listener's memory budget, given back when the exchange ends
};

namespace {

std::string addressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address && address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                    sizeof text);
    else if (address && address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                    sizeof text);
    return text;
}

// Percent-decodes a form field; "+" stands for a space.
std::string formDecoded(std::string_view text)
{
    std::string plus(text);
    for (char& c : plus) {
        if (c == '+')
            c = ' ';
    }
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(plus)).toStdString();
}

void addFormFields(std::string_view body, std::multimap<std::string, std::string>& params)
{
    while (!body.empty()) {
        const size_t end = body.find('&');
        const std::string_view field = body.substr(0, end);
        const size_t equals = field.find('=');
        if (!field.empty())
            params.emplace(formDecoded(field.substr(0, equals)),
                           equals == std::string_view::npos
                               ? std::string()
                               : formDecoded(field.substr(equals + 1)));
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    }
}

MHD_Result addArgument(void* params, MHD_ValueKind, const char* key, const char* value)
{
    static_cast<std::multimap<std::string, std::string>*>(params)->emplace(key ? key : "",
                                                                           value ? value : "");
    return MHD_YES;
}

MHD_Result addHeader(void* headers, MHD_ValueKind, const char* key, const char* value)
{
    static_cast<std::map<std::string, std::string>*>(headers)->emplace(
        QByteArray(key ? key : "").toLower().toStdString(), value ? value : "");
    return MHD_YES;
}

// A listening socket of address:port, or -1 with a reason.
int listenOn(const QString& address, quint16 port, quint16* bound, QString* error)
{
    const QHostAddress host(address);
    const bool v6 = host.protocol() == QAbstractSocket::IPv6Protocol;
    if (host.isNull()) {
        *error = QStringLiteral("%1 is no IP address").arg(address);
        return -1;
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(host.toIPv4Address());
        length = sizeof *in4;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        *error = QStringLiteral("cannot bind %1:%2 (%3)")
                     .arg(address)
                     .arg(port)
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *bound = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

} // namespace

// The library's callbacks, with their C signatures, handing over to the listener.
struct HttpCallbacks
{
    static HttpListener::Connection* connectionOf(MHD_Connection* connection)
    {
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<HttpListener::Connection*>(info->socket_context) : nullptr;
    }

    static void connectionEvent(void* self, MHD_Connection* connection, void** context,
                                MHD_ConnectionNotificationCode event)
    {
        auto& listener = *static_cast<HttpListener*>(self);
        std::lock_guard lock(listener.m_watchMutex);
        if (event == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* watched = new HttpListener::Connection;
            watched->socket =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
            watched->address =
                addressText(MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)
                                ->client_addr);
            listener.m_connections.insert(watched);
            *context = watched;
        } else {
            // The library closes the socket only after this notice, so the watcher never
            // reaches a socket number that was given to a newer connection.
            auto* watched = static_cast<HttpListener::Connection*>(*context);
            listener.m_connections.erase(watched);
            delete watched;
            *context = nullptr;
        }
    }

    static void* requestLine(void* self, const char* uri, MHD_Connection* connection)
    {
        auto& listener = *static_cast<HttpListener*>(self);
        if (auto* watched = connectionOf(connection)) {
            std::lock_guard lock(listener.m_watchMutex);
            watched->target = uri ? uri : "";
        }
        return nullptr;
    }

    static MHD_Result answer(void* self, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char* uploadData,
                             size_t* uploadSize, void** exchange)
    {
        auto& listener = *static_cast<HttpListener*>(self);
        if (!*exchange)
            return MHD_Result(listener.begin(connection, url, method, exchange));
        return MHD_Result(listener.receive(
            connection, *static_cast<HttpListener::Exchange*>(*exchange), uploadData, uploadSize));
    }

    static void completed(void* self, MHD_Connection* connection, void** exchange,
                          MHD_RequestTerminationCode)
    {
        auto& listener = *static_cast<HttpListener*>(self);
        if (auto* ended = static_cast<HttpListener::Exchange*>(*exchange)) {
            listener.release(ended->request.remoteAddress, ended->held);
            delete ended;
        }
        *exchange = nullptr;
        // The next request head on this connection starts its own deadline now.
        if (auto* watched = connectionOf(connection)) {
            std::lock_guard lock(listener.m_watchMutex);
            watched->inHead = true;
            watched->inBody = false;
            watched->headStarted = Clock::now();
        }
    }
};

HttpListener::HttpListener() = default;

HttpListener::~HttpListener()
{
    stop();
}

void HttpListener::get(const std::string& path, http::Handler handler)
{
    m_routes[{"GET", path}].handler = std::move(handler);
}

void HttpListener::post(const std::string& path, http::Handler handler)
{
    m_routes[{"POST", path}].handler = std::move(handler);
}

void HttpListener::postUpload(const std::string& path, http::UploadHandler handler)
{
    m_routes[{"POST", path}].upload = std::move(handler);
}

void HttpListener::getUnder(const std::string& prefix, http::Handler handler)
{
    m_prefixRoutes[{"GET", prefix}].handler = std::move(handler);
}

void HttpListener::postUnder(const std::string& prefix, http::Handler handler)
{
    m_prefixRoutes[{"POST", prefix}].handler = std::move(handler);
}

void HttpListener::setTls(QByteArray certificatePem, QByteArray keyPem)
{
    m_tlsCertificate = std::move(certificatePem);
    m_tlsKey = std::move(keyPem);
}

bool HttpListener::tlsSupported()
{
    return MHD_is_feature_supported(MHD_FEATURE_TLS) == MHD_YES;
}

const HttpListener::Route* HttpListener::route(const std::string& method,
                                               const std::string& path) const
{
    // A HEAD request is answered like a GET; the library leaves the body out.
    const std::string verb = method == "HEAD" ? "GET" : method;
    const auto found = m_routes.find({verb, path});
    if (found != m_routes.end())
        return &found->second;
    // The map orders a prefix before the longer ones it begins, so the last match is longest.
    const Route* longest = nullptr;
    for (const auto& [key, prefixRoute] : m_prefixRoutes) {
        if (key.first == verb && path.starts_with(key.second))
            longest = &prefixRoute;
    }
    return longest;
}

bool HttpListener::start(const QString& address, quint16 port, QString* error)
{
    const int socket = listenOn(address, port, &m_port, error);
    if (socket < 0)
        return false;
    const bool v6 = QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol;
    const bool tls = !m_tlsCertificate.isEmpty();
    // The certificate options only with TLS (the texts are NUL-terminated, as the library
    // wants); the array ends where they would stand otherwise.
    MHD_OptionItem tlsOptions[] = {
        {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(m_tlsCertificate.constData())},
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(m_tlsKey.constData())},
        {MHD_OPTION_END, 0, nullptr}};
    m_daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | (v6 ? MHD_USE_IPv6 : 0) |
            (tls ? MHD_USE_TLS : 0),
        0, nullptr, nullptr, &HttpCallbacks::answer, this, MHD_OPTION_ARRAY,
        tls ? tlsOptions : tlsOptions + 2, MHD_OPTION_LISTEN_SOCKET, MHD_socket(socket),
        MHD_OPTION_THREAD_POOL_SIZE, unsigned(m_limits.threads), MHD_OPTION_CONNECTION_TIMEOUT,
        unsigned(m_limits.headTimeoutSecs), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        unsigned(m_limits.connectionsPerAddress), MHD_OPTION_CONNECTION_LIMIT,
        unsigned(m_limits.connections), MHD_OPTION_NOTIFY_CONNECTION,
        &HttpCallbacks::connectionEvent, this, MHD_OPTION_NOTIFY_COMPLETED,
        &HttpCallbacks::completed, this, MHD_OPTION_URI_LOG_CALLBACK, &HttpCallbacks::requestLine,
        this, MHD_OPTION_END);
    if (!m_daemon) {
        ::close(socket);
        *error = QStringLiteral("cannot serve HTTP on %1:%2").arg(address).arg(m_port);
        return false;
    }
    m_watching = true;
    m_watcher = std::thread([this] { cutLateHeads(); });
    return true;
}

void HttpListener::stop()
{
    if (m_daemon) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
    if (m_watcher.joinable()) {
        {
            std::lock_guard lock(m_watchMutex);
            m_watching = false;
        }
        m_watchWake.notify_all();
        m_watcher.join();
    }
}

// Shuts the socket of every connection whose request head is late, whose whole request is
// late, or whose body stalls; the library then sees the connection end, closes it, and the
// request gives back what it held.
void HttpListener::cutLateHeads()
{
    const auto headDeadline = std::chrono::seconds(m_limits.headTimeoutSecs);
    const auto requestDeadline = std::chrono::seconds(m_limits.requestTimeoutSecs);
    const auto window = std::chrono::seconds(m_limits.bodyWindowSecs);
    std::unique_lock lock(m_watchMutex);
    while (m_watching) {
        m_watchWake.wait_for(lock, std::chrono::milliseconds(250));
        const auto now = Clock::now();
        for (Connection* watched : m_connections) {
            if (watched->cut)
                continue;
            QString why;
            if (watched->inHead && now - watched->headStarted >= headDeadline) {
                why = QStringLiteral("request head not complete in %1 s")
                          .arg(m_limits.headTimeoutSecs);
            } else if (!watched->inHead && now - watched->headStarted >= requestDeadline) {
                why = QStringLiteral("request not over in %1 s").arg(m_limits.requestTimeoutSecs);
            } else if (watched->inBody && now - watched->windowStarted >= window) {
                // Bytes waiting in the socket are the server's own delay, not the client's.
                int unread = 0;
                ::ioctl(watched->socket, FIONREAD, &unread);
                if (unread == 0 && qsizetype(watched->windowBytes) < m_limits.minBodyBytesPerWindow)
                    why = QStringLiteral("body stalled (%1 bytes in %2 s)")
                              .arg(watched->windowBytes)
                              .arg(m_limits.bodyWindowSecs);
                watched->windowBytes = 0;
                watched->windowStarted = now;
            }
            if (why.isEmpty())
                continue;
            ::shutdown(watched->socket, SHUT_RDWR);
            watched->cut = true;
            const QString address = QString::fromStdString(watched->address);
            LogRefusedRepeated(address, QStringLiteral("slow HTTP requests closed"),
                               QStringLiteral("HTTP from %1: %2; closed").arg(address, why));
        }
    }
}

bool HttpListener::hold(const std::string& address, qsizetype bytes)
{
    std::lock_guard lock(m_memoryMutex);
    qsizetype& ofAddress = m_heldPerAddress[address];
    if (ofAddress + bytes > m_limits.memoryPerAddress || m_held + bytes > m_limits.memory) {
        if (ofAddress == 0)
            m_heldPerAddress.erase(address);
        return false;
    }
    ofAddress += bytes;
    m_held += bytes;
    return true;
}

void HttpListener::release(const std::string& address, qsizetype bytes)
{
    if (bytes == 0)
        return;
    std::lock_guard lock(m_memoryMutex);
    m_held -= bytes;
    const auto found = m_heldPerAddress.find(address);
    if (found != m_heldPerAddress.end() && (found->second -= bytes) <= 0)
        m_heldPerAddress.erase(found);
}

int HttpListener::begin(MHD_Connection* connection, const char* url, const char* method,
                        void** exchange)
{
    auto* started = new Exchange;
    *exchange = started;
    http::Request& request = started->request;
    request.method = method;
    request.path = url;
    if (auto* watched = HttpCallbacks::connectionOf(connection)) {
        std::lock_guard lock(m_watchMutex);
        watched->inHead = false;
        watched->inBody = true;
        watched->windowBytes = 0;
        watched->windowStarted = Clock::now();
        request.target = watched->target;
        request.remoteAddress = watched->address;
    }
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &addArgument, &request.params);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &addHeader, &request.headers);
    started->route = route(request.method, request.path);
    if (!started->route) {
        started->answered = true;
        http::Response missing;
        missing.status = 404;
        missing.body = "Not Found";
        return send(connection, *started, missing);
    }
    if (started->route->upload)
        started->upload = started->route->upload(request);
    return MHD_YES;
}

// The library takes an answer only before the body or after all of it: an answer known early
// waits while the rest of the body is read and dropped, never decoded.
int HttpListener::receive(MHD_Connection* connection, Exchange& exchange, const char* data,
                          size_t* size)
{
    if (exchange.answered) {
        *size = 0;
        return MHD_YES;
    }
    auto* watched = HttpCallbacks::connectionOf(connection);
    if (*size > 0) {
        const size_t length = *size;
        *size = 0;
        exchange.received += length;
        if (watched) {
            std::lock_guard lock(m_watchMutex);
            watched->windowBytes += length;
        }
        const qsizetype limit = exchange.upload ? m_limits.maxUpload : m_limits.maxBody;
        if (exchange.received > size_t(limit)) {
            LogRefused(QStringLiteral("HTTP body over the size limit refused (%1)")
                           .arg(QString::fromStdString(exchange.request.path)));
            return MHD_NO; // closes the connection
        }
        if (exchange.early)
            return MHD_YES;
        if (!exchange.upload) {
            if (!hold(exchange.request.remoteAddress, qsizetype(length))) {
                // Over the memory budget: what came is dropped at once, the rest unread.
                release(exchange.request.remoteAddress, exchange.held);
                exchange.held = 0;
                std::string().swap(exchange.body);
                exchange.early = overBudget();
                return MHD_YES;
            }
            exchange.held += qsizetype(length);
            exchange.body.append(data, length);
        } else if (!exchange.upload->feed(data, length)) {
            exchange.early.emplace();
            exchange.upload->finish(*exchange.early);
        }
        return MHD_YES;
    }
    exchange.answered = true;
    if (watched) {
        std::lock_guard lock(m_watchMutex);
        watched->inBody = false;
    }
    if (exchange.early)
        return send(connection, exchange, *exchange.early);
    http::Response response;
    if (exchange.upload) {
        exchange.upload->finish(response);
        return send(connection, exchange, response);
    }
    http::Request& request = exchange.request;
    const char* type =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
    if (type && std::string_view(type).starts_with("application/x-www-form-urlencoded"))
        addFormFields(exchange.body, request.params);
    request.body = std::move(exchange.body);
    try {
        exchange.route->handler(request, response);
    } catch (const std::exception& failure) {
        LogRefused(
            QStringLiteral("HTTP handler of %1 failed: %2")
                .arg(QString::fromStdString(request.path), QString::fromUtf8(failure.what())));
        response = http::Response{};
        response.status = 500;
        response.body = "Internal Server Error";
    }
    return send(connection, exchange, response);
}

http::Response HttpListener::overBudget()
{
    http::Response busy;
    busy.status = 503;
    busy.body = "busy";
    return busy;
}

int HttpListener::send(MHD_Connection* connection, Exchange& exchange, const http::Response& wanted)
{
    // The answer stays in memory until the client has read it: unread answers are bounded
    // per address and in all like bodies.
    const std::string& address = exchange.request.remoteAddress;
    const http::Response busy = overBudget();
    const bool fits = hold(address, qsizetype(wanted.body.size()));
    if (!fits) {
        const QString from = QString::fromStdString(address);
        LogRefusedRepeated(from, QStringLiteral("HTTP answers over the memory budget"),
                           QStringLiteral("HTTP answer of %1 bytes to %2 refused: too much "
                                          "waits to be read")
                               .arg(wanted.body.size())
                               .arg(from));
    } else {
        exchange.held += qsizetype(wanted.body.size());
    }
    const http::Response& response = fits ? wanted : busy;
    MHD_Response* answer = MHD_create_response_from_buffer(
        response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!answer)
        return MHD_NO;
    MHD_add_response_header(answer, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    if (!response.location.empty())
        MHD_add_response_header(answer, MHD_HTTP_HEADER_LOCATION, response.location.c_str());
    for (const auto& [name, value] : response.headers)
        MHD_add_response_header(answer, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, unsigned(response.status), answer);
    MHD_destroy_response(answer);
    return queued;
}
