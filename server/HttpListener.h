#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace http {

// A request as a handler sees it: the query of the target and, for a form post, the fields
// of its body, already decoded.
struct Request
{
    std::string method;
    std::string path;   // without the query, percent-decoded
    std::string target; // the request target exactly as sent, query included
    std::string remoteAddress;
    std::multimap<std::string, std::string> params;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body; // a post's body, for a handler without an upload receiver

    std::string header(const char* name) const;
    bool hasParam(const char* name) const { return params.count(name) > 0; }
    // The first value of name, or an empty text.
    std::string param(const char* name) const;
};

struct Response
{
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::string location;                                     // a redirect's target
    std::vector<std::pair<std::string, std::string>> headers; // further headers, as given

    void setContent(std::string content, const char* type)
    {
        body = std::move(content);
        contentType = type;
    }
    void setRedirect(std::string url)
    {
        status = 302;
        location = std::move(url);
    }
};

// The receiver of a body handed over piece by piece as it arrives.
class Upload
{
public:
    virtual ~Upload() = default;
    // Takes the next piece; false once the answer is known, and the rest of the body is
    // dropped unread.
    virtual bool feed(const char* data, size_t length) = 0;
    // The body is over (or was dropped): fills the answer.
    virtual void finish(Response& response) = 0;
};

using Handler = std::function<void(const Request&, Response&)>;
using UploadHandler = std::function<std::unique_ptr<Upload>(const Request&)>;

} // namespace http

// What one client may cost the portal.
struct HttpLimits
{
    // The longest a request head (request line and headers) may take to arrive, from the
    // connection's start or the end of its previous request; also the longest a connection may
    // sit idle.
    int headTimeoutSecs = 10;
    // Connections open at once, from one address and in all.
    int connectionsPerAddress = 32;
    int connections = 1000;
    // The largest body a handler without an upload receiver gets whole (it is held in memory),
    // and the largest an upload receiver is handed piece by piece.
    qsizetype maxBody = 1024 * 1024;
    qsizetype maxUpload = 32 * 1024 * 1024;
    // Threads that serve connections; each serves many, waiting on none.
    int threads = 4;
    // The longest a whole request may take, from the start of its head to the end of its
    // answer; and the least a body must bring in each window of bodyWindowSecs (a body that
    // stalls gives back what it holds, the decode memory of a sync post above all).
    int requestTimeoutSecs = 120;
    int bodyWindowSecs = 5;
    qsizetype minBodyBytesPerWindow = 16 * 1024;
    // The memory the bodies held whole and the answers not yet sent may take, for one address
    // and in all; a request beyond it is answered 503 at once.
    qsizetype memoryPerAddress = 64 * 1024 * 1024;
    qsizetype memory = 256 * 1024 * 1024;
};

// An event-driven HTTP server (libmicrohttpd) running on threads of its own; handlers run on
// those threads. A connection costs a socket and a small buffer, never a thread, so clients
// that send slowly cannot take the threads from others; a request head that is not complete
// within its deadline is cut. Binding happens at once, so the port is known before start()
// returns.
class HttpListener
{
public:
    HttpListener();
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Handlers for an exact path; register them before start().
    void get(const std::string& path, http::Handler handler);
    void post(const std::string& path, http::Handler handler);
    void postUpload(const std::string& path, http::UploadHandler handler);
    // Handlers for every path that starts with prefix and has no exact handler; the longest
    // prefix wins.
    void getUnder(const std::string& prefix, http::Handler handler);
    void postUnder(const std::string& prefix, http::Handler handler);
    void setLimits(const HttpLimits& limits) { m_limits = limits; }
    // Serves HTTPS with this certificate chain and private key (PEM); call before start().
    void setTls(QByteArray certificatePem, QByteArray keyPem);
    // Whether the libmicrohttpd in use can serve TLS.
    static bool tlsSupported();

    // Binds address:port (0 picks a free port) and starts serving; false with a reason when
    // the port cannot be bound.
    bool start(const QString& address, quint16 port, QString* error);
    quint16 port() const { return m_port; }
    void stop();

private:
    friend struct HttpCallbacks;
    struct Connection;
    struct Exchange;

    struct Route
    {
        http::Handler handler;
        http::UploadHandler upload;
    };

    int begin(MHD_Connection* connection, const char* url, const char* method, void** exchange);
    int receive(MHD_Connection* connection, Exchange& exchange, const char* data, size_t* size);
    int send(MHD_Connection* connection, Exchange& exchange, const http::Response& response);
    // The answer to a request over the memory budget.
    static http::Response overBudget();
    void cutLateHeads();
    // Takes bytes of the memory budget for address (all or nothing), and gives them back.
    bool hold(const std::string& address, qsizetype bytes);
    void release(const std::string& address, qsizetype bytes);

    const Route* route(const std::string& method, const std::string& path) const;

    std::map<std::pair<std::string, std::string>, Route> m_routes;       // (method, path)
    std::map<std::pair<std::string, std::string>, Route> m_prefixRoutes; // (method, prefix)
    QByteArray m_tlsCertificate;
    QByteArray m_tlsKey;
    HttpLimits m_limits;
    MHD_Daemon* m_daemon = nullptr;
    quint16 m_port = 0;

    // Connections whose request head is on its way, watched for their deadline.
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    std::unordered_set<Connection*> m_connections;
    bool m_watching = false;
    std::thread m_watcher;

    // The memory held by bodies and answers, per address and in all.
    std::mutex m_memoryMutex;
    std::map<std::string, qsizetype> m_heldPerAddress;
    qsizetype m_held = 0;
};
