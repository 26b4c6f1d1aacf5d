/*
 * Runs web transfers on a small pool of threads, each with a loop that drives one curl multi
 * handle and reads local sources in between. Other threads hand in start and abort commands
 * through a locked queue; the loop turns a start into a job that it alone touches. Body bytes go
 * from curl's callbacks or a local read to the transfer's handler, while progress is published
 * through the transfer's atomics. However a job ends, it is taken out of the job table first, then
 * its handler is completed, and only then is the outcome published.
 */
#include "engine/web/web_io_thread.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/exceptions.hpp"
#include "engine/web/curl_api.hpp"
#include "engine/web/local_source.hpp"
#include "engine/web/web_transfer.hpp"
#include "engine/web/web_url.hpp"

namespace engine::web {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t kLocalBlock = 256 * 1024;   // per local read, per loop round
constexpr int kIdlePollMs = 10'000;          // nothing to do: sleep until woken
constexpr int kBusyPollMs = 50;              // network transfers: stall checks at this pace
constexpr const char* kAbortedText = "Request aborted";

// Yields an empty string for a status not listed, never null, so StatusText can test the first
// character and leave the phrase off.
const char* ReasonPhrase(long status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 410: return "Gone";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

// "HTTP/1.1 404 Not Found": the server's own status line when it has a reason
// phrase (HTTP/2 has none), otherwise the standard phrase.
std::string StatusText(const std::string& statusLine, long status) {
    // A reason phrase exists when something follows the second space. "HTTP/2 404" has only one
    // space, so the version "HTTP/2" is kept and the result is "HTTP/2 404 Not Found"; with no
    // status line at all it is "HTTP 404 Not Found".
    size_t firstSpace = statusLine.find(' ');
    size_t secondSpace = firstSpace == std::string::npos ? firstSpace : statusLine.find(' ', firstSpace + 1);
    if (secondSpace != std::string::npos && secondSpace + 1 < statusLine.size()) return statusLine;
    std::string version = firstSpace == std::string::npos ? "HTTP" : statusLine.substr(0, firstSpace);
    std::string text = fmt::format("{} {}", version, status);
    if (const char* reason = ReasonPhrase(status); *reason) text += fmt::format(" {}", reason);
    return text;
}

// Line ends are stripped at the back only, where curl leaves them on header lines. The result is a
// copy, because the text passed in lives in curl's buffer and is gone after the callback.
std::string Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ' ||
                           text[end - 1] == '\t'))
        --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace

// State of one I/O thread. Except for the command queue, its two flags and the load counter,
// everything here is used by the loop alone, which is why jobs need no lock.
struct IoThread::Impl {
    // One running transfer: `easy` is set for a network job, `local` for a file or zip entry. Curl
    // holds the address of the job as callback data, so it must not move; the table therefore
    // stores it behind a unique_ptr.
    struct Job {
        std::shared_ptr<Transfer> transfer;
        CURL* easy = nullptr;
        // Curl keeps only a pointer to this list, so it has to live as long as the transfer does.
        curl_slist* headers = nullptr;
        std::unique_ptr<LocalSource> local;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        std::string statusLine;
        HeaderList responseHeaders;
        bool handlerFailed = false;
        std::string handlerError;
        SteadyClock::time_point lastActivity;
        // The receive-speed limit: body bytes taken since `limitStart`, and
        // while paused for it, when to go on.
        SteadyClock::time_point limitStart;
        uint64_t limitedBytes = 0;
        std::optional<SteadyClock::time_point> pausedUntil;

        // The easy handle must already be out of the multi handle by now; Finish sees to that
        // before it lets the job go.
        ~Job() {
            if (headers) Curl().slist_free_all(headers);
            if (easy) Curl().easy_cleanup(easy);
        }
    };

    // Carries either a transfer to start or the key of one to abort. The promise is fulfilled once
    // the abort has been dealt with, and Abort waits on it.
    struct Command {
        std::shared_ptr<Transfer> start;
        Transfer* abort = nullptr;
        std::promise<void> aborted;
    };

    // Used by the I/O thread, apart from curl_multi_wakeup, which libcurl allows from any thread.
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;  // guards commands and stopping
    std::deque<Command> commands;
    bool stopping = false;
    bool exited = false;  // the loop has ended: commands are answered by Post itself
    // Transfers started and not yet completed: how busy the thread is.
    std::atomic<int> active{0};
    std::unordered_map<Transfer*, std::unique_ptr<Job>> jobs;  // I/O thread only
    // One read buffer for all local jobs: they are served in turn and a chunk is handed over
    // before the next read.
    std::vector<char> block = std::vector<char>(kLocalBlock);

    Impl() {
        static std::once_flag curlInit;
        // curl_global_init is wanted once per process, while the pool creates several of these
        // objects.
        std::call_once(curlInit, [] { Curl().global_init(CURL_GLOBAL_DEFAULT); });
        multi = Curl().multi_init();
        if (!multi) throw InvalidOperationException("curl_multi_init failed");
        // Started last, because Run uses the multi handle straight away.
        thread = std::thread([this] { Run(); });
    }

    // The order matters: the loop must have ended before the multi handle it polls is freed.
    ~Impl() {
        RequestStop();
        thread.join();
        Curl().multi_cleanup(multi);
    }

    bool OnIoThread() const { return thread.get_id() == std::this_thread::get_id(); }

    void RequestStop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // Without the wake-up an idle loop would notice the flag only when its poll of up to 10
        // seconds runs out.
        Curl().multi_wakeup(multi);
    }

    // Queues a command for the loop, or answers it on the calling thread if the loop has ended.
    // `exited` is read under the same lock that Run holds while it sets the flag and empties the
    // queue, so a command is either drained there or answered here and no waiting Abort is
    // forgotten.
    void Post(Command command) {
        {
            std::lock_guard lock(mutex);
            if (!exited) {
                commands.push_back(std::move(command));
                // If the loop is not polling at this moment, curl makes its next poll return at
                // once, so the command does not sit through a full timeout.
                Curl().multi_wakeup(multi);
                return;
            }
        }
        if (command.start) Complete(*command.start, WebRequestResult::ConnectionError, kAbortedText);
        if (command.abort) command.aborted.set_value();
    }

    // --- I/O thread from here on ---

    void Run() {
        for (;;) {
            if (!TakeCommands()) break;
            int running = 0;
            // Moves the network transfers on and calls OnHeader, OnWrite and OnProgress from
            // inside. Finished transfers only leave a message here, which ReapNetworkJobs picks up
            // later in the same round.
            Curl().multi_perform(multi, &running);
            ResumePaused();
            ReapNetworkJobs();
            ServiceLocalJobs();
            CheckStalls();
            Curl().multi_poll(multi, nullptr, 0, PollTimeout(), nullptr);
        }
        // Shutting down: every transfer still open ends as aborted.
        std::vector<Transfer*> open;
        // Keys are collected first because AbortJob erases from the table being walked.
        for (auto& [key, job] : jobs) open.push_back(key);
        for (Transfer* key : open) AbortJob(key);
        // Held until the queue is empty, so Post sees either a loop that will still drain its
        // command or one that has exited.
        std::lock_guard lock(mutex);
        exited = true;
        for (auto& command : commands) {
            if (command.start) Complete(*command.start, WebRequestResult::ConnectionError, kAbortedText);
            if (command.abort) command.aborted.set_value();
        }
        commands.clear();
    }

    // Returns false when the thread should stop.
    bool TakeCommands() {
        std::deque<Command> batch;
        {
            std::lock_guard lock(mutex);
            // Leaves the queued commands where they are; Run answers them as aborted on its way
            // out.
            if (stopping) return false;
            // Swapping the queue out lets the commands run without the lock, so a handler called
            // from Begin can itself post a command.
            batch.swap(commands);
        }
        for (auto& command : batch) {
            if (command.start) {
                // Commands run in the order they were posted, so an abort that follows its start
                // in the same batch finds the job in the table.
                Begin(std::move(command.start));
            } else {
                AbortJob(command.abort);
                // Fulfilled only after the job is finished, so a waiting Abort returns when the
                // handler has had its last call.
                command.aborted.set_value();
            }
        }
        return true;
    }

    // Chooses how long the loop may sleep. Local jobs always have more to read, so they allow no
    // sleep; with no jobs only a wake-up matters. Otherwise curl's own timer counts, capped at 50
    // ms so that stalls are noticed: curl asking for 200 ms gives 50, asking for 20 gives 20, and
    // -1, meaning no timer, gives 50.
    int PollTimeout() {
        bool anyLocal = false, anyNetwork = false;
        for (auto& [key, job] : jobs) (job->local ? anyLocal : anyNetwork) = true;
        if (anyLocal) return 0;
        if (!anyNetwork) return kIdlePollMs;
        long curlTimeout = -1;
        Curl().multi_timeout(multi, &curlTimeout);
        long timeout = curlTimeout < 0 || curlTimeout > kBusyPollMs ? kBusyPollMs : curlTimeout;
        const auto now = SteadyClock::now();
        for (auto& [key, job] : jobs) {
            if (!job->pausedUntil) continue;
            // Rounded up, so that the loop does not wake a fraction of a millisecond early, find
            // the pause not yet over and spin. With 7.2 ms left it sleeps 8; a time already past
            // gives 0.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*job->pausedUntil - now).count();
            timeout = std::min<long>(timeout, std::max<long>(0, left));
        }
        return static_cast<int>(timeout);
    }

    // Completes the handler, then publishes the outcome. A handler that cannot
    // finish a successful body turns it into a data-processing error.
    void Complete(Transfer& transfer, WebRequestResult outcome, std::string error) {
        // Matches the increment in Start. It holds because each started transfer comes through
        // here once, whether it ran as a job or was turned away during shutdown.
        active.fetch_sub(1, std::memory_order_relaxed);
        bool success = outcome == WebRequestResult::Success;
        try {
            // The handler is called first in this condition so that it also hears about failures;
            // its answer counts only on success, and a failed transfer keeps its original error.
            if (!transfer.handler->Complete(success) && success) {
                outcome = WebRequestResult::DataProcessingError;
                error = transfer.handler->ErrorText();
            }
        } catch (const std::exception& e) {
            if (success) {
                outcome = WebRequestResult::DataProcessingError;
                error = e.what();
            }
        }
        if (outcome != WebRequestResult::Success && error.empty()) error = "Unknown error";
        // Published last: whoever sees the transfer as done may read the handler's result.
        transfer.Finish(outcome, std::move(error));
    }

    // The one way out for a job. An unknown key is ignored, which covers an abort that arrives
    // after the transfer completed. The job is destroyed on return, so callers must not touch it
    // afterwards; the error text is taken by value because some callers pass a string that lives
    // in the job.
    void Finish(Transfer* key, WebRequestResult outcome, std::string error) {
        auto it = jobs.find(key);
        if (it == jobs.end()) return;
        // Taken out of the table before any handler code runs. The local pointer keeps the job,
        // and through it the transfer, alive until the end.
        std::unique_ptr<Job> job = std::move(it->second);
        jobs.erase(it);
        // Must come before the job's destructor frees the easy handle, as curl wants a handle
        // removed from its multi handle first.
        if (job->easy) Curl().multi_remove_handle(multi, job->easy);
        job->local.reset();
        if (!job->responseHeaders.empty()) job->transfer->SetResponseHeaders(std::move(job->responseHeaders));
        Complete(*job->transfer, outcome, std::move(error));
    }

    void AbortJob(Transfer* key) { Finish(key, WebRequestResult::ConnectionError, kAbortedText); }

    // Hands one chunk to the handler; false when the handler refused it.
    static bool Deliver(Job& job, const char* data, size_t size) {
        try {
            if (!job.transfer->handler->ReceiveData(data, size)) {
                job.handlerFailed = true;
                job.handlerError = job.transfer->handler->ErrorText();
                return false;
            }
        } catch (const std::exception& e) {
            job.handlerFailed = true;
            job.handlerError = e.what();
            return false;
        }
        // Counted only once the handler has taken the chunk, so the figure never runs ahead of
        // what was stored.
        job.transfer->received.fetch_add(size, std::memory_order_release);
        return true;
    }

    // Turns a start command into a job and routes it by address kind. Nothing is transferred yet:
    // network jobs move in the next multi_perform, local ones when ServiceLocalJobs reads them.
    void Begin(std::shared_ptr<Transfer> transfer) {
        Transfer* key = transfer.get();
        auto job = std::make_unique<Job>();
        job->transfer = std::move(transfer);
        job->lastActivity = SteadyClock::now();
        Job& ref = *job;
        // In the table before anything can fail, because Finish looks the job up there and would
        // otherwise leave the transfer without an outcome. `ref` stays valid as the job itself
        // does not move.
        jobs.emplace(key, std::move(job));

        std::string prepareError;
        try {
            prepareError = ref.transfer->handler->PrepareError();
        } catch (const std::exception& e) {
            prepareError = e.what();
        }
        if (!prepareError.empty()) return Finish(key, WebRequestResult::DataProcessingError, prepareError);

        WebUrl url = ParseWebUrl(ref.transfer->url);
        switch (url.kind) {
            case WebUrl::Kind::Http: return BeginNetwork(key, ref);
            case WebUrl::Kind::File:
            case WebUrl::Kind::ZipEntry: return BeginLocal(key, ref, url);
            case WebUrl::Kind::Unsupported:
                return Finish(key, WebRequestResult::ConnectionError,
                              fmt::format("{}: {}", url.error, ref.transfer->url));
        }
    }

    void BeginLocal(Transfer* key, Job& job, const WebUrl& url) {
        try {
            job.local = LocalSource::Open(url);
        } catch (const std::exception& e) {
            // A source that cannot be opened counts as a connection error, just as an unreachable
            // server does; an exception from the handler below is a data-processing error.
            return Finish(key, WebRequestResult::ConnectionError, e.what());
        }
        uint64_t size = job.local->Size();
        job.transfer->contentLength.store(static_cast<int64_t>(size), std::memory_order_release);
        try {
            job.transfer->handler->ReceiveContentLength(size);
        } catch (const std::exception& e) {
            return Finish(key, WebRequestResult::DataProcessingError, e.what());
        }
    }

    void ServiceLocalJobs() {
        // A list of keys, since Finish erases from the table during the work.
        std::vector<Transfer*> local;
        for (auto& [key, job] : jobs)
            if (job->local) local.push_back(key);
        for (Transfer* key : local) {
            Job& job = *jobs.at(key);
            size_t n = 0;
            try {
                // One block per job and round, so a large file holds up neither the network
                // transfers nor the other local ones. A file of 600 KiB read in full blocks gives
                // 256, 256 and 88 KiB, and the fourth round reads 0 and finishes it.
                n = job.local->Read(block.data(), block.size());
            } catch (const std::exception& e) {
                Finish(key, WebRequestResult::ConnectionError, e.what());
                continue;
            }
            if (n == 0) {
                Finish(key, WebRequestResult::Success, {});
            } else if (!Deliver(job, block.data(), n)) {
                Finish(key, WebRequestResult::DataProcessingError, job.handlerError);
            }
        }
    }

    // Called by curl for each header line. Any return value other than the line's length makes
    // curl end the transfer with an error; returning 0 is how a handler's refusal stops it, with
    // `handlerFailed` telling ReapNetworkJobs the real cause.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        Job& job = *static_cast<Job*>(user);
        size_t length = size * count;
        job.lastActivity = SteadyClock::now();
        std::string_view line(data, length);
        if (line.substr(0, 5) == "HTTP/") {
            // A new response (after a redirect or a 100 Continue) replaces the last.
            job.statusLine = Trim(line);
            job.responseHeaders.clear();
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
            // Split at the first colon only, so "ETag: a:b" becomes "ETag" and "a:b".
            job.responseHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        } else if (Trim(line).empty()) {
            // The empty line closes a header block, so status and headers of this response are
            // complete, and its body has not begun.
            long status = 0;
            Curl().easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
            job.transfer->responseCode.store(status, std::memory_order_release);
            curl_off_t announced = -1;
            Curl().easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            bool redirect = status >= 300 && status < 400;
            // Interim responses below 200 and everything from 300 to 399 are passed over, so the
            // handler is not shown headers of a response that is merely on the way to the final
            // one.
            if (status >= 200 && !redirect) {
                bool accepted = false;
                try {
                    accepted = job.transfer->handler->ReceiveResponse(status, job.responseHeaders);
                    if (!accepted) job.handlerError = job.transfer->handler->ErrorText();
                } catch (const std::exception& e) {
                    job.handlerError = e.what();
                }
                if (!accepted) {
                    job.handlerFailed = true;
                    // Curl now reports a write error, which ReapNetworkJobs replaces with the
                    // handler's text.
                    return 0;
                }
            }
            // A HEAD answer announces the size of a body it never sends.
            if (announced >= 0 && !redirect && job.transfer->body.method != "HEAD") {
                // Reached only with a known length, as curl reports -1 for an unannounced one. It
                // is stored before the handler is told.
                job.transfer->contentLength.store(announced, std::memory_order_release);
                try {
                    job.transfer->handler->ReceiveContentLength(static_cast<uint64_t>(announced));
                } catch (const std::exception& e) {
                    job.handlerFailed = true;
                    job.handlerError = e.what();
                    return 0;
                }
            }
        }
        return length;
    }

    // Called by curl with body data. It returns the full length to go on, the pause code when the
    // speed limit is exceeded, or the error code when the handler refused the chunk.
    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        Job& job = *static_cast<Job*>(user);
        size_t length = size * count;
        job.lastActivity = SteadyClock::now();
        if (const int64_t rate = job.transfer->settings.maxReceiveBytesPerSecond; rate > 0) {
            // Ahead of the allowed average: curl keeps this chunk and hands it
            // over again once ResumePaused lets the transfer go on.
            const double due = static_cast<double>(job.limitedBytes + length) / static_cast<double>(rate);
            const auto at = job.limitStart + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(due));
            // The first chunk always passes, even if it is larger than a second's allowance, so a
            // transfer with a low limit still gets going.
            if (job.limitedBytes > 0 && at > job.lastActivity) {
                job.pausedUntil = at;
                return CURL_WRITEFUNC_PAUSE;
            }
            // Added only when the chunk is accepted; a paused one comes again and would otherwise
            // be counted twice.
            job.limitedBytes += length;
        }
        return Deliver(job, data, length) ? length : CURL_WRITEFUNC_ERROR;
    }

    // Lets transfers go on whose pause for the speed limit is over.
    void ResumePaused() {
        const auto now = SteadyClock::now();
        std::vector<Job*> due;
        for (auto& [key, job] : jobs)
            if (job->pausedUntil && *job->pausedUntil <= now) due.push_back(job.get());
        for (Job* job : due) {
            // Reset before unpausing, because curl may call OnWrite from within easy_pause, and
            // that call may set a new pause which must survive.
            job->pausedUntil.reset();
            job->lastActivity = now;  // waiting for the limit is no stall
            Curl().easy_pause(job->easy, CURLPAUSE_CONT);
        }
    }

    // Only the upload count is taken from curl; received bytes are counted in Deliver. A result
    // other than 0 would abort the transfer.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
        Job& job = *static_cast<Job*>(user);
        job.transfer->uploaded.store(static_cast<uint64_t>(uploaded), std::memory_order_release);
        return 0;
    }

    // GET and HEAD send no body; POST keeps curl's redirect rules (a 301-303
    // turns it into a GET); other methods are sent as named, with the body
    // when there is one.
    void SetMethodAndBody(Job& job) {
        const Transfer& t = *job.transfer;
        const WebRequestBody& body = t.body;
        CURL* easy = job.easy;
        // POST and PUT send a body even when none was given, then with length 0; HEAD never sends
        // one. A GET with a body present counts too and takes the custom-request branch below.
        const bool sendsBody =
            body.method != "HEAD" && (body.present || body.method == "POST" || body.method == "PUT");
        job.transfer->uploadLength.store(sendsBody ? static_cast<int64_t>(body.data.size()) : 0,
                                         std::memory_order_release);
        if (body.method == "GET" && !sendsBody) {
            Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (body.method == "HEAD") {
            // Tells curl not to wait for the body that the headers of a HEAD answer announce.
            Curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (body.method == "POST")
                Curl().easy_setopt(easy, CURLOPT_POST, 1L);
            else
                Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, body.method.c_str());
        }
        if (sendsBody) {
            // Stated explicitly, because curl would otherwise measure the body as a C string and
            // stop at its first zero byte.
            Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.data.size()));
            // Curl does not copy these bytes. They stay in the transfer, which the job keeps
            // alive, and must not change while it runs. The option alone would make the request a
            // POST, so other methods rely on the name set above.
            Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, body.data.data());
            // Header names ignore case, so a caller's "content-type" also takes precedence over
            // the body's own type.
            bool typeGiven = std::any_of(t.requestHeaders.begin(), t.requestHeaders.end(), [](const auto& h) {
                return ::strcasecmp(h.first.c_str(), "Content-Type") == 0;
            });
            if (!body.contentType.empty() && !typeGiven)
                job.headers =
                    Curl().slist_append(job.headers, fmt::format("Content-Type: {}", body.contentType).c_str());
            // No wait for "100 Continue" before a large body.
            job.headers = Curl().slist_append(job.headers, "Expect:");
        }
    }

    // Configures an easy handle and gives it to the multi handle. The job's address is registered
    // with curl for every callback, so from here on it has to stay put until Finish removes the
    // handle.
    void BeginNetwork(Transfer* key, Job& job) {
        const Transfer& t = *job.transfer;
        job.easy = Curl().easy_init();
        if (!job.easy) return Finish(key, WebRequestResult::ConnectionError, "curl_easy_init failed");
        CURL* easy = job.easy;
        // Starting point for the average speed in OnWrite; the time taken to connect counts
        // towards it.
        job.limitStart = SteadyClock::now();
        Curl().easy_setopt(easy, CURLOPT_URL, t.url.c_str());
        SetMethodAndBody(job);
        Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects may not leave HTTP(S), so a server cannot point us at local files.
        Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(t.body.redirectLimit));
        Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps curl from using signals for timeouts, which would hit the whole process and not
        // just this thread.
        Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(t.settings.receiveBufferBytes));
        // Seconds become whole milliseconds, at least 1: a setting of 0.0004 would truncate to 0,
        // which curl reads as its default connect timeout.
        if (t.settings.connectTimeoutSeconds > 0)
            Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                             std::max(1L, static_cast<long>(t.settings.connectTimeoutSeconds * 1000.0)));
        // The same floor applies here, where 0 would mean no time limit at all.
        if (t.settings.timeoutSeconds > 0)
            Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                             std::max(1L, static_cast<long>(t.settings.timeoutSeconds * 1000.0)));
        // Added to the system's store: the certificate folder stays in use.
        if (!t.settings.caFile.empty()) Curl().easy_setopt(easy, CURLOPT_CAINFO, t.settings.caFile.c_str());
        // Curl leaves the progress callback uncalled unless this is switched off.
        Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, &job);
        Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorBuffer);
        // The way back from a finished handle to its job in ReapNetworkJobs.
        Curl().easy_setopt(easy, CURLOPT_PRIVATE, &job);
        Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        Curl().easy_setopt(easy, CURLOPT_HEADERDATA, &job);
        Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
        Curl().easy_setopt(easy, CURLOPT_WRITEDATA, &job);
        for (const auto& [name, value] : t.requestHeaders)
            job.headers = Curl().slist_append(job.headers, fmt::format("{}: {}", name, value).c_str());
        // Set after the last append, when the head of the list is known and its contents are
        // complete.
        if (job.headers) Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, job.headers);
        if (CURLMcode code = Curl().multi_add_handle(multi, easy); code != CURLM_OK) {
            // The handle never joined the multi handle, so it is freed and cleared here; otherwise
            // Finish would try to remove it.
            Curl().easy_cleanup(job.easy);
            job.easy = nullptr;
            return Finish(key, WebRequestResult::ConnectionError, Curl().multi_strerror(code));
        }
    }

    // Collects transfers that curl has ended, whether well or badly, and settles their outcome.
    void ReapNetworkJobs() {
        int left = 0;
        while (CURLMsg* message = Curl().multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            char* priv = nullptr;
            Curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &priv);
            Job* job = reinterpret_cast<Job*>(priv);
            Transfer* key = job->transfer.get();
            // Copied now, because the message is no longer valid once Finish removes the handle.
            CURLcode code = message->data.result;
            // Checked before curl's code: a refusal by the handler looks like a write error to
            // curl, and the handler's own text says more.
            if (job->handlerFailed) {
                Finish(key, WebRequestResult::DataProcessingError, job->handlerError);
            } else if (code != CURLE_OK) {
                // The buffer holds curl's detailed message but may be empty, in which case the
                // general text for the code serves.
                std::string text = job->errorBuffer[0] ? job->errorBuffer : Curl().easy_strerror(code);
                Finish(key, WebRequestResult::ConnectionError, text);
            } else {
                long status = 0;
                Curl().easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
                job->transfer->responseCode.store(status, std::memory_order_release);
                // Curl sees an HTTP error status as a completed transfer, so a 404 arrives here
                // with CURLE_OK and its body already delivered; the status decides.
                if (status >= 400)
                    Finish(key, WebRequestResult::ProtocolError, StatusText(job->statusLine, status));
                else
                    Finish(key, WebRequestResult::Success, {});
            }
        }
    }

    // Ends network transfers that have been silent too long. Their clock starts in Begin and is
    // set again by header lines, body chunks and resumed pauses; sending a body does not move it.
    void CheckStalls() {
        auto now = SteadyClock::now();
        std::vector<std::pair<Transfer*, double>> stalled;
        for (auto& [key, job] : jobs) {
            double limit = job->transfer->settings.stallTimeoutSeconds;
            // Local jobs have no easy handle, a limit of 0 or less turns the check off, and a
            // paused transfer is quiet by our own choice.
            if (!job->easy || limit <= 0 || job->pausedUntil) continue;
            if (std::chrono::duration<double>(now - job->lastActivity).count() >= limit)
                stalled.emplace_back(key, limit);
        }
        for (auto& [key, limit] : stalled)
            Finish(key, WebRequestResult::ConnectionError,
                   fmt::format("Stall timeout: no data received for {} seconds", limit));
    }
};

namespace {

// A few I/O threads share the transfers, each request staying on the one it
// started on: a transfer's own work (curl, writing and digesting its body) is
// serial, so one thread for every transfer made a set of large downloads wait
// on a single core.
size_t PoolSize() {
    const unsigned cores = std::thread::hardware_concurrency();
    // Half the cores, from 1 to 4: 6 cores give 3 threads and 16 give 4. An unknown core count is
    // reported as 0 and gives 1.
    return std::clamp<size_t>(cores / 2, 1, 4);
}

// Guards the pool below, including the creation of its threads.
std::mutex g_shared_mutex;
std::vector<std::shared_ptr<IoThread>> g_shared;

void ReleaseShared() {
    // Declared outside the locked block, so the threads are joined after the lock is released; a
    // handler completing during the join may then call Shared without blocking on it.
    std::vector<std::shared_ptr<IoThread>> last;
    {
        std::lock_guard lock(g_shared_mutex);
        last.swap(g_shared);
    }
}

}  // namespace

std::shared_ptr<IoThread> IoThread::Shared() {
    std::lock_guard lock(g_shared_mutex);
    // Slots start out empty and are filled from the front, which is why the search below can stop
    // at the first empty one.
    if (g_shared.empty()) g_shared.resize(PoolSize());
    // The least busy thread takes the request; on a tie the first one, and a
    // thread not started yet only when every started one is busier. So each
    // thread's number of transfers, and with it the connections its curl
    // handle keeps open, stays near its share of the load, and requests made
    // one after another stay on one thread and reuse its connections.
    size_t best = 0;
    int bestLoad = std::numeric_limits<int>::max();
    for (size_t i = 0; i < g_shared.size(); ++i) {
        if (!g_shared[i]) {
            // With loads 2 and 1 the third thread is started; with loads 2 and 0 the idle second
            // one is taken. At the very first call no load has been seen yet, so slot 0 is chosen.
            if (bestLoad > 0) best = i;
            break;
        }
        const int load = g_shared[i]->Active();
        if (load < bestLoad) best = i, bestLoad = load;
    }
    std::shared_ptr<IoThread>& slot = g_shared[best];
    if (!slot) {
        slot = std::make_shared<IoThread>();
        // Registered after libcurl has started OpenSSL, so at exit this runs
        // before OpenSSL's own clean-up: the I/O threads are joined while
        // OpenSSL can still free the state their TLS work left.
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit(ReleaseShared); });
    }
    return slot;
}

IoThread::IoThread() : impl_(std::make_unique<Impl>()) {}

// Normally the release of `impl_` stops and joins the thread through the destructor of Impl. The
// branch covers a last reference dropped on the I/O thread itself.
IoThread::~IoThread() {
    if (impl_->OnIoThread()) {
        // Dropped from inside one of its own callbacks: it cannot join itself,
        // so it winds down alone and its state is left to the process.
        impl_->RequestStop();
        impl_->thread.detach();
        (void)impl_.release();
    }
}

// Relaxed order will do, as the number only guides the choice of a thread and no other data
// depends on it.
int IoThread::Active() const { return impl_->active.load(std::memory_order_relaxed); }

void IoThread::Start(std::shared_ptr<Transfer> transfer) {
    // Counted before the command is posted, so that Shared already sees transfers that are still
    // waiting in the queue.
    impl_->active.fetch_add(1, std::memory_order_relaxed);
    Impl::Command command;
    command.start = std::move(transfer);
    impl_->Post(std::move(command));
}

// Ends a transfer and, from any other thread, returns only once the loop has dealt with it, so the
// handler gets no more calls afterwards. The caller's reference keeps the transfer alive during
// the wait; the loop uses the raw pointer merely as a lookup key.
void IoThread::Abort(const std::shared_ptr<Transfer>& transfer) {
    if (transfer->IsDone()) return;
    Impl::Command command;
    command.abort = transfer.get();
    // Fetched before the command, and the promise in it, is moved into the queue.
    std::future<void> aborted = command.aborted.get_future();
    bool onIoThread = impl_->OnIoThread();
    impl_->Post(std::move(command));
    // On the I/O thread waiting would never end, because that very thread has to answer; there the
    // abort takes effect in a later round of the loop.
    if (!onIoThread) aborted.wait();
}

}  // namespace engine::web
