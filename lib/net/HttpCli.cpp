#include "HttpCli.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <vector>

#include <curl/curl.h>

#include "Global.h"
#include "cp1252.h"

EHttpException::EHttpException(const std::string& reason, int code) : std::runtime_error(reason), ErrorCode(code) {}

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
constexpr const char* kAgent = "Lexorama Update";
constexpr int kMaxRedirections = 5;
constexpr long kPollMs = 10;  // longest wait between two OnWait calls

// The Windows Sockets numbers that the error texts and the callers know.
constexpr uint16_t wsaEINTR = 10004, wsaEINVAL = 10022, wsaEMSGSIZE = 10040, wsaECONNABORTED = 10053,
                   wsaECONNRESET = 10054, wsaENOBUFS = 10055, wsaETIMEDOUT = 10060, wsaECONNREFUSED = 10061,
                   wsaHOST_NOT_FOUND = 11001;

// A system socket error as the Windows Sockets number of the same failure; 0 if none.
uint16_t WsaFromErrno(long err) {
    switch (err) {
        case EINTR: return 10004;
        case EBADF: return 10009;
        case EACCES: return 10013;
        case EFAULT: return 10014;
        case EINVAL: return 10022;
        case EMFILE: return 10024;
        case EAGAIN: return 10035;
        case EINPROGRESS: return 10036;
        case EALREADY: return 10037;
        case ENOTSOCK: return 10038;
        case EDESTADDRREQ: return 10039;
        case EMSGSIZE: return 10040;
        case EPROTOTYPE: return 10041;
        case ENOPROTOOPT: return 10042;
        case EPROTONOSUPPORT: return 10043;
        case ESOCKTNOSUPPORT: return 10044;
        case EOPNOTSUPP: return 10045;
        case EPFNOSUPPORT: return 10046;
        case EAFNOSUPPORT: return 10047;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ENETUNREACH: return 10051;
        case ENETRESET: return 10052;
        case ECONNABORTED: return 10053;
        case ECONNRESET: return 10054;
        case EPIPE: return 10054;  // the peer has gone: Windows says "reset" for it
        case ENOBUFS: return 10055;
        case EISCONN: return 10056;
        case ENOTCONN: return 10057;
        case ESHUTDOWN: return 10058;
        case ETOOMANYREFS: return 10059;
        case ETIMEDOUT: return 10060;
        case ECONNREFUSED: return 10061;
        case ELOOP: return 10062;
        case ENAMETOOLONG: return 10063;
        case EHOSTDOWN: return 10064;
        case EHOSTUNREACH: return 10065;
        default: return 0;
    }
}

uint16_t WsaFromCurl(CURLcode code, long osErrno) {
    const uint16_t fromErrno = WsaFromErrno(osErrno);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST: return wsaHOST_NOT_FOUND;
        case CURLE_COULDNT_CONNECT: return fromErrno ? fromErrno : wsaECONNREFUSED;
        case CURLE_OPERATION_TIMEDOUT: return wsaETIMEDOUT;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: return fromErrno ? fromErrno : wsaECONNRESET;
        // The server closed the connection before the reply, or within its body.
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return wsaECONNRESET;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_BAD_FUNCTION_ARGUMENT: return wsaEINVAL;
        case CURLE_OUT_OF_MEMORY: return wsaENOBUFS;
        // Anything else (a reply that is not HTTP, a TLS failure...) made us drop the line.
        default: return wsaECONNABORTED;
    }
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

}  // namespace

std::string HostHeaderOf(const std::string& url) {
    UrlPtr u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK) return {};
    std::string result;
    char* part = nullptr;
    if (curl_url_get(u.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        result = part;
        curl_free(part);
    }
    if (curl_url_get(u.get(), CURLUPART_PORT, &part, 0) == CURLUE_OK) {
        const std::string port = part;
        curl_free(part);
        char* scheme = nullptr;
        std::string defaultPort = "80";
        if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
            if (std::string(scheme) == "https") defaultPort = "443";
            curl_free(scheme);
        }
        if (port != defaultPort) result += ":" + port;
    }
    return result;
}

namespace {

// The URL without any user name or password in it: whoever names one (a redirection to
// http://user:secret@host/) never gets credentials sent.
std::string WithoutUserInfo(const std::string& url) {
    UrlPtr u(curl_url());
    if (!u ||
        curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return url;
    char* part = nullptr;
    bool any = false;
    for (const CURLUPart p : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
        if (curl_url_get(u.get(), p, &part, 0) == CURLUE_OK) {
            curl_free(part);
            curl_url_set(u.get(), p, nullptr, 0);
            any = true;
        }
    }
    if (!any || curl_url_get(u.get(), CURLUPART_URL, &part, 0) != CURLUE_OK) return url;
    std::string result = part;
    curl_free(part);
    return result;
}

// A Content-Length value: decimal digits alone, of a number a file can have.
bool ParseLength(const std::string& value, curl_off_t& length) {
    const std::size_t first = value.find_first_not_of('0');
    const std::size_t digits = first == std::string::npos ? 0 : value.size() - first;
    if (value.empty() || digits > 18 || value.find_first_not_of("0123456789") != std::string::npos) return false;
    length = 0;
    for (const char c : value) length = length * 10 + (c - '0');
    return true;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= s.size()) return false;
        const char a = static_cast<char>(s[i] >= 'A' && s[i] <= 'Z' ? s[i] - 'A' + 'a' : s[i]);
        if (a != prefix[i]) return false;
    }
    return true;
}

// A final status that makes the request raise the client's exception.
// 401 and 407 ask for credentials that this client never sends: their page is no reply.
bool Failed(int status) { return status > 399; }

struct TRequestRun;
std::vector<TRequestRun*>& Running() {
    static std::vector<TRequestRun*> running;
    return running;
}
std::function<void(bool)>& Driver() {
    static std::function<void(bool)> driver;
    return driver;
}

// One exchange: one request, one reply, no redirection followed.
struct Exchange {
    Exchange(THttpCli& c, std::string* b, Clock::time_point requestStart)
        : cli(c), body(b), bodyStart(b != nullptr ? b->size() : 0), start(requestStart) {}
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    THttpCli& cli;
    std::string* body;          // where the reply body goes (may be null)
    std::size_t bodyStart = 0;  // its length before this exchange
    Clock::time_point start;    // of the whole request, redirections included
    CURLM* multi = nullptr;
    bool capped = false;     // MaxReceive reached: the rest is not wanted
    bool tooLong = false;    // MaxReply passed
    bool badLength = false;  // a length that does not parse, or two that disagree
    bool finished = false;
    uint16_t error = 0;  // our own reason to end it (time-out, program closing...)
    CURLcode result = CURLE_OK;
    std::string reason;
    std::string contentLength;  // of the reply being read, as the server wrote it
    curl_off_t announced = -1;  // that length as a number; -1: none
    curl_off_t received = 0;    // body bytes of that reply
    Clock::time_point lastMove = Clock::now();
    curl_off_t moved = 0;

    // Moves the exchange on without waiting; true once it has ended.
    bool Step() {
        if (finished) return true;
        int left = 1;
        curl_multi_perform(multi, &left);
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                finished = true;
            }
        if (!finished) {
            const Clock::time_point now = Clock::now();
            if (cli.Terminating && cli.Terminating()) {
                error = wsaEINTR;
            } else if (now - lastMove > std::chrono::milliseconds(cli.TimeoutMs) ||
                       (cli.TotalTimeoutMs > 0 && now - start > std::chrono::milliseconds(cli.TotalTimeoutMs))) {
                error = wsaETIMEDOUT;
            }
            finished = error != 0;
        }
        return finished;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto& x = *static_cast<Exchange*>(self);
        const size_t n = size * count;
        x.lastMove = Clock::now();
        x.received += static_cast<curl_off_t>(n);
        if (x.cli.MaxReply != 0 && static_cast<std::size_t>(x.received) > x.cli.MaxReply) {
            x.tooLong = true;
            return 0;
        }
        if (x.body == nullptr) return n;
        size_t take = n;
        if (x.cli.MaxReceive != 0) {
            const size_t have = x.body->size() - x.bodyStart;
            const size_t room = x.cli.MaxReceive > have ? x.cli.MaxReceive - have : 0;
            if (take > room) take = room;
        }
        x.body->append(data, take);
        if (take < n) {
            x.capped = true;  // enough read: ending the transfer here is no failure
            return 0;
        }
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& x = *static_cast<Exchange*>(self);
        const size_t n = size * count;
        x.lastMove = Clock::now();
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            // The status line of every reply (a 1xx one may come first): keep the last.
            const auto sp1 = line.find(' ');
            const auto sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
            x.reason = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
            x.contentLength.clear();
            x.announced = -1;
        } else if (StartsWithNoCase(line, "content-length:")) {
            std::string value = line.substr(15);
            const auto first = value.find_first_not_of(" \t");
            const auto last = value.find_last_not_of(" \t");
            value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
            // Two lengths that disagree: which one frames the body is anybody's guess,
            // and either guess hands over a cut or padded reply.
            // A length that does not parse frames nothing either: the reply is then read
            // to its end as if it had none, and a cut one would pass for whole.
            if ((!x.contentLength.empty() && value != x.contentLength) || !ParseLength(value, x.announced)) {
                x.badLength = true;
                return 0;
            }
            x.contentLength = value;
        }
        return n;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto& x = *static_cast<Exchange*>(self);
        if (dlnow + ulnow != x.moved) {
            x.moved = dlnow + ulnow;
            x.lastMove = Clock::now();
        }
        return 0;
    }
};

// One request: its exchanges one after the other, the next one of a redirection begun
// as soon as the last has ended. It is moved along by Step(), from the request's own
// wait loop and from the request driver alike, so whichever event loop runs meanwhile
// carries the whole request on.
struct TRequestRun {
    TRequestRun(THttpCli& c, THttpRequest r, std::string firstUrl, bool getAfterHead)
        : cli(c), phase(r), method(r), url(std::move(firstUrl)), start(Clock::now()), thenGet(getAfterHead) {}
    ~TRequestRun() {
        Unlist();
        EndExchange();
    }
    TRequestRun(const TRequestRun&) = delete;
    TRequestRun& operator=(const TRequestRun&) = delete;

    THttpCli& cli;
    THttpRequest phase;   // the request made: HEAD, GET or POST, whatever redirections do
    THttpRequest method;  // the method of the exchange
    std::string url;
    Clock::time_point start;
    bool thenGet;  // a GET follows a HEAD that has not failed
    int redirections = 0;
    uint16_t error = 0;
    bool tooManyRedirections = false;
    bool done = false;
    int status = 0;
    std::string reason;
    bool stepping = false;
    bool listed = false;
    EasyPtr easy;
    MultiPtr multi;
    SlistPtr headers;
    std::unique_ptr<Exchange> x;

    void List() {
        Running().push_back(this);
        listed = true;
        if (Running().size() == 1 && Driver()) Driver()(true);
    }
    void Unlist() {
        if (!listed) return;
        listed = false;
        auto& r = Running();
        r.erase(std::find(r.begin(), r.end(), this));
        if (r.empty() && Driver()) Driver()(false);
    }

    // Moves the request on without waiting; true once it has ended.
    bool Step() {
        if (done || stepping) return done;
        stepping = true;
        while (!done && x->Step()) Conclude();
        stepping = false;
        return done;
    }

    // Waits a little for the network.
    void Poll() const {
        if (!done) curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }

    void Begin() {
        easy.reset(curl_easy_init());
        multi.reset(curl_multi_init());
        if (!easy || !multi) {
            error = wsaENOBUFS;
            done = true;
            return;
        }
        CURL* e = easy.get();
        x = std::make_unique<Exchange>(cli, method == httpHEAD ? nullptr : cli.RcvdStream, start);
        x->multi = multi.get();

        // The headers go out as Accept, User-Agent, Host, in this order and no others.
        // libcurl puts a Host header of the list first of all, whatever its place, and
        // "Host:" alone switches its own off: so Host rides on the User-Agent entry, the
        // one line break between them written here.
        curl_slist* raw = nullptr;
        raw = curl_slist_append(raw, "Host:");
        raw = curl_slist_append(raw, (std::string("Accept: ") + kAccept).c_str());
        raw = curl_slist_append(raw, (std::string("User-Agent: ") + kAgent + "\r\nHost: " + HostHeaderOf(url)).c_str());
        if (method == httpPOST) raw = curl_slist_append(raw, ("Content-Type: " + cli.ContentTypePost).c_str());
        raw = curl_slist_append(raw, "Expect:");
        headers.reset(raw);

        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_DEFAULT_PROTOCOL, "http");
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(e, CURLOPT_PROXY, "");           // never a proxy, whatever the environment says
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, with our own headers
        // No credentials from anywhere: not from a .netrc, nor on to another host.
        curl_easy_setopt(e, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        if (cli.MinBytesPerSecond > 0 && cli.SlowSeconds > 0) {
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, cli.MinBytesPerSecond);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, cli.SlowSeconds);
        }
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Exchange::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, x.get());
        // The body is read as far as the server sends it (each exchange ends with the
        // connection), so that a body longer than its length is seen as well as one
        // cut short; the length is checked against it once the exchange has ended.
        curl_easy_setopt(e, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, x.get());
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Exchange::OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, x.get());
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        if (method == httpHEAD) {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (method == httpPOST) {
            static const std::string none;
            const std::string& body = cli.SendStream != nullptr ? *cli.SendStream : none;
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        curl_multi_add_handle(multi.get(), e);
    }

    // The GET after the HEAD: the HEAD's end is told first, then the GET starts over
    // from the client's URL, as a call of its own would.
    void BeginGet() {
        if (cli.OnRequestDone) cli.OnRequestDone(httpHEAD, 0);
        phase = method = httpGET;
        url = WithoutUserInfo(cli.URL);
        start = Clock::now();
        redirections = 0;
        status = 0;
        reason.clear();
        done = false;
        Begin();
    }

    void EndExchange() {
        if (easy && multi) curl_multi_remove_handle(multi.get(), easy.get());
    }

    // The exchange has ended: the request ends with it, or goes on to the next place.
    void Conclude() {
        EndExchange();
        done = true;
        CURL* e = easy.get();
        if (x->error != 0) {
            error = x->error;
            return;
        }
        if (x->tooLong) {
            error = wsaEMSGSIZE;
            return;
        }
        if (x->badLength) {
            error = wsaECONNRESET;
            return;
        }
        if (x->result != CURLE_OK && !(x->result == CURLE_WRITE_ERROR && x->capped)) {
            long osErrno = 0;
            curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osErrno);
            error = WsaFromCurl(x->result, osErrno);
            return;
        }
        // A body shorter than its announced length is a cut reply, however the
        // connection ended; a longer one is no reply of that length either.
        if (method != httpHEAD && !x->capped && x->announced >= 0 && x->received != x->announced) {
            error = wsaECONNRESET;
            return;
        }

        long code = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
        status = static_cast<int>(code);
        reason = x->reason;
        char* location = nullptr;
        curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
        const bool redirected = location != nullptr && *location != '\0' &&
                                (code == 301 || code == 302 || code == 303 || code == 307 || code == 308);
        if (!redirected) {
            if (phase == httpHEAD && thenGet && !Failed(status)) BeginGet();
            return;
        }
        if (x->body != nullptr) x->body->resize(x->bodyStart);  // the redirection's own page
        if (redirections == kMaxRedirections) {
            tooManyRedirections = true;
            return;
        }
        ++redirections;
        url = WithoutUserInfo(location);
        // A redirected POST is fetched with GET, except where the status says to repeat it.
        if (method == httpPOST && code != 307 && code != 308) method = httpGET;
        done = false;
        Begin();
    }
};

}  // namespace

void SetRequestDriver(std::function<void(bool running)> running) {
    Driver() = std::move(running);
    if (Driver() && !Running().empty()) Driver()(true);
}

void PumpRequests() {
    const std::vector<TRequestRun*> now = Running();
    for (TRequestRun* run : now) {
        // A request whose call has returned meanwhile has left the list.
        const auto& r = Running();
        if (std::find(r.begin(), r.end(), run) != r.end()) run->Step();
    }
}

THttpCli::THttpCli() { static CurlGlobal global; }

THttpCli::~THttpCli() = default;

void THttpCli::Head() { Request(httpHEAD); }
void THttpCli::Get() { Request(httpGET); }
void THttpCli::Post() { Request(httpPOST); }
void THttpCli::HeadThenGet() { Request(httpHEAD, true); }

// Every exchange ends with its connection closed (HTTP/1.0, and the connection cache
// goes with the request), so there is nothing left open here.
void THttpCli::Close() {}

void THttpCli::Request(THttpRequest rq, bool thenGet) {
    if (busy_) throw std::logic_error("HTTP client: a request is already running");
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(busy_);

    statusCode_ = 0;
    reasonPhrase_.clear();
    TRequestRun run(*this, rq, WithoutUserInfo(URL), thenGet);
    run.Begin();
    run.List();
    while (!run.Step()) {
        if (OnWait) OnWait();
        if (run.Step()) break;
        run.Poll();
    }
    run.Unlist();
    const uint16_t error = run.error;
    const bool tooManyRedirections = run.tooManyRedirections;
    statusCode_ = run.status;
    reasonPhrase_ = run.reason;

    if (error != 0) {
        // The failure goes to the request-done event; callers then see the request end
        // with the client's exception, status 404.
        statusCode_ = 404;
        reasonPhrase_ = SocketErrorText(error);
    } else if (tooManyRedirections) {
        // An endless chain would otherwise hand over a redirection page as the reply.
        reasonPhrase_ = "Too many redirections";
    }
    if (OnRequestDone) OnRequestDone(run.phase, error);
    if (error != 0 || tooManyRedirections || Failed(statusCode_)) throw EHttpException(reasonPhrase_, statusCode_);
}

std::string MakerServer() {
    const char* env = std::getenv("LEXORAMA_SERVER");
    return env != nullptr && *env != '\0' ? env : "www.lexorama.fr";
}

std::string ServerSettingProblem(const std::string& setting) {
    // The port is what follows the last ":" outside the brackets of an IPv6 address.
    const std::size_t bracket = setting.rfind(']');
    const std::size_t colon = setting.rfind(':');
    const bool hasPort =
        colon != std::string::npos && (setting.front() != '[' || (bracket != std::string::npos && colon > bracket));
    if (!hasPort) return {};
    const std::string port = setting.substr(colon + 1);
    unsigned long number = 0;
    const bool digits = !port.empty() && port.size() <= 5 &&
                        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) number = std::stoul(port);
    if (digits && number >= 1 && number <= 65535 && colon > 0) return {};
    return A("Le serveur indiqué par LEXORAMA_SERVER (\"") + setting +
           A("\") n'a pas de numéro de port valable.\r\n"
             "Indiquez-le sous la forme hôte:port (par exemple 127.0.0.1:8080), "
             "ou l'hôte seul pour le port 80.");
}

std::string MakerServerProblem() {
    const char* env = std::getenv("LEXORAMA_SERVER");
    return env != nullptr && *env != '\0' ? ServerSettingProblem(env) : std::string();
}

std::string RequestErrorText(int code, const std::string& reasonPhrase) {
    return (code >= 10004 ? SocketErrorText(code) : reasonPhrase) + "  -  " + std::to_string(code);
}
