// What other X clients see of the program's windows: class and title, the tree search, messages
// from another process, and child windows inside another client's window.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/window/SdlWindowAccess.h"
#include "platform/window/WindowSearch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

using namespace platform;
using windowtest::kClassName;
using windowtest::PumpUntil;
using windowtest::RecordingWindow;
using windowtest::UniqueTitle;

namespace {

// Lies in the range 0x8000 to 0xBFFF that Windows leaves to applications, which is why it may
// cross between processes.
constexpr uint32_t kLaunchClose = 0x8005;

// The second process: started from this test program with PELAGON_WINDOW_HELPER set, it finds the
// window by class and title (in other letter case) as the setup tool does, brings it to the front
// and sends it a message, then ends before any test runs.
int RunHelperWhenAsked() {
    // In an ordinary test run the variable is not set, so this returns and the program goes on to
    // main.
    const char* title = std::getenv("PELAGON_WINDOW_HELPER");
    if (title == nullptr) {
        return 0;
    }
    std::string upper = title;
    for (char& c : upper) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold for bytes above 0x7F.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    Hwnd found = FindWindow("TREVIK D3D WINDOW", upper.c_str());
    if (found == kNoWindow) {
        // _Exit skips static destructors and exit handlers, which must not run here because static
        // initialisation is still under way. The exit code tells the waiting test what happened: 2
        // for no window found, 4 for a foreign window taken as the helper's own, 0 for success.
        std::_Exit(2);
    }
    SetForegroundWindow(found);
    // The negative lParam checks that the sign survives the way between the processes.
    SendMessage(found, kLaunchClose, 7, -3);
    std::_Exit(IsOwnWindow(found) ? 4 : 0);
}
// This initialiser is what runs the helper: it is evaluated before main, so the spawned copy ends
// without reaching the test runner.
const int g_helper = RunHelperWhenAsked();

// Starts this same program again with the helper variable added, waits for it and returns its exit
// code, or -1 if it could not start or was ended by a signal. The calling thread pumps no events
// while it waits, so the helper must be able to finish without an answer from the window's
// procedure.
int RunHelper(const std::string& title) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.push_back("PELAGON_WINDOW_HELPER=" + title);
    // Holds pointers into the strings of environment, so it is filled only after the last
    // push_back there; a later one could move the strings and leave the pointers dangling. The
    // list must end with a null pointer.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // The path is resolved in the child before it is replaced, when it still names this test
    // program, so no knowledge of the install path is needed. It is an array because argv takes
    // non-const pointers.
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the command through the shell and collects its standard output. The exit status is dropped,
// so a tool that is not installed shows up as expected text that is absent.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 256> buffer{};
    // A round reads at most 255 characters, so a longer line arrives in pieces that are simply
    // joined again.
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    pclose(pipe);
    return output;
}

// The single-instance search of the program: top-level windows, then every child of each.
Hwnd FindTopLevelOrChild(const char* className, const char* title) {
    Hwnd found = FindWindow(className, title);
    if (found != kNoWindow) {
        return found;
    }
    // Compares without regard to letter case. A window whose class or title cannot be read, for
    // example because it has just gone, counts as no match.
    auto matches = [&](Hwnd hwnd) {
        std::string name;
        std::string text;
        return GetClassName(hwnd, name) && strcasecmp(name.c_str(), className) == 0 &&
               GetWindowText(hwnd, text) && strcasecmp(text.c_str(), title) == 0;
    };
    EnumWindows([&](Hwnd top) {
        // The inner walk's result becomes the outer callback's answer, so what EnumChildWindows
        // returns after a stop decides whether the next top-level window is visited too.
        return EnumChildWindows(top, [&](Hwnd child) {
            if (matches(child)) {
                found = child;
                return false;
            }
            return true;
        });
    });
    return found;
}

TEST(CrossProcessTest, XpropSeesClassAndTitle) {
    const std::string title = UniqueTitle("Velmora Pelagon");
    RecordingWindow window(kWsPopup | kWsVisible, 40, 30, 200, 150, kNoWindow, title);
    ASSERT_NE(window.hwnd, kNoWindow);
    // The handle is the X window id itself, so it can be given to xprop as a plain decimal number.
    const std::string output =
        RunCommand("xprop -id " + std::to_string(window.hwnd) + " WM_CLASS WM_NAME _NET_WM_NAME");
    // WM_CLASS holds two strings, instance and class, and both are expected to carry the window
    // class name.
    EXPECT_NE(output.find("WM_CLASS(STRING) = \"Trevik D3D Window\", \"Trevik D3D Window\""),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("WM_NAME(STRING) = \"" + title + "\""), std::string::npos) << output;
    std::string text;
    ASSERT_TRUE(GetWindowText(window.hwnd, text));
    EXPECT_EQ(text, title);
}

TEST(CrossProcessTest, SecondProcessFindsTheWindowAndSendsItAMessage) {
    const std::string title = UniqueTitle("Velmora Pelagon");
    RecordingWindow window(kWsPopup | kWsVisible, 40, 30, 200, 150, kNoWindow, title);
    ASSERT_NE(window.hwnd, kNoWindow);
    windowtest::PumpPendingEvents(window.hwnd);
    EXPECT_EQ(FindWindow("trevik d3d window", title.c_str()), window.hwnd);
    EXPECT_EQ(FindWindow(kClassName, "no such title"), kNoWindow);

    // The helper has already ended when this returns. Its message waits on the X connection until
    // the pump below fetches it.
    ASSERT_EQ(RunHelper(title), 0);
    EXPECT_TRUE(PumpUntil([&] { return !window.Only({kLaunchClose}).empty(); }));
    std::vector<Msg> got = window.Only({kLaunchClose});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 7u);
    EXPECT_EQ(got[0].lParam, -3);
    EXPECT_EQ(GetWindowProcessId(window.hwnd), static_cast<uint32_t>(getpid()));
}

// Another X client sends the window a message the way the layer carries them between processes.
void SendAsAnotherClient(Display* other, Hwnd hwnd, long message, long wParam, long lParam) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(hwnd);
    event.xclient.message_type = XInternAtom(other, "PELAGON_WINDOW_MESSAGE", False);
    // Format 32 makes Xlib read the data as longs, but only the low 32 bits of each value travel
    // to the server.
    event.xclient.format = 32;
    event.xclient.data.l[0] = message;
    event.xclient.data.l[1] = wParam;
    event.xclient.data.l[2] = lParam;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected. The request may stay in the output buffer until the caller flushes or
    // syncs.
    XSendEvent(other, static_cast<::Window>(hwnd), False, NoEventMask, &event);
}

TEST(CrossProcessTest, OtherClientsReachOnlyTheApplicationsPrivateMessages) {
    RecordingWindow window(kWsPopup | kWsVisible, 40, 30, 200, 150, kNoWindow,
                           UniqueTitle("Velmora Pelagon"));
    ASSERT_NE(window.hwnd, kNoWindow);
    // A second connection counts as a separate X client, even though it is opened by the same
    // process.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // System messages: a pointer in lParam, the window's end, the loop's end; a number outside
    // the private range; a negative one.
    const long refused[] = {kWmGetMinMaxInfo, kWmClose, kWmDestroy, kWmQuit, 0xC123, -0x7FFB};
    for (long message : refused) {
        // The lParam 0x1234 marks these messages, so one that slips through is recognised below
        // whatever its number is.
        SendAsAnotherClient(other, window.hwnd, message, 0, 0x1234);
    }
    // Sent last on purpose: X keeps the order of one client's requests, so once this message has
    // arrived the refused ones have been through the queue, and their absence means something.
    SendAsAnotherClient(other, window.hwnd, kLaunchClose, 1, 2);
    XSync(other, False);
    XCloseDisplay(other);

    EXPECT_TRUE(PumpUntil([&] { return !window.Only({kLaunchClose}).empty(); }));
    EXPECT_TRUE(IsWindow(window.hwnd));
    for (const Msg& msg : window.seen) {
        EXPECT_NE(msg.lParam, 0x1234) << "message " << msg.message << " came from another client";
    }
}

class ForeignParentTest : public ::testing::Test {
protected:
    void SetUp() override {
        other = XOpenDisplay(nullptr);
        // A failure here skips the test body but TearDown still runs, which is why TearDown checks
        // the connection for null.
        ASSERT_NE(other, nullptr);
        // Tests run side by side on one X server: spread the windows so that they rarely overlap.
        const int place = static_cast<int>(getpid() % 5);
        // The remainder 0 to 4 gives left edges from 0 to 1000. At a width of 240 and a step of
        // 250, neighbours stay 10 pixels apart.
        parent = XCreateSimpleWindow(other, DefaultRootWindow(other), 250 * place, 700, 240, 180, 0,
                                     0, 0);
        XMapWindow(other, parent);
        // The window must exist on the server before the layer uses its id over a different
        // connection; without the sync the requests could still sit in this client's buffer.
        XSync(other, False);
    }
    void TearDown() override {
        if (other != nullptr) {
            // Destroying a window also ends everything below it, so the deep tree built by one of
            // the tests needs no clean-up of its own.
            XDestroyWindow(other, parent);
            XCloseDisplay(other);
        }
    }
    Display* other = nullptr;
    ::Window parent = 0;
};

TEST_F(ForeignParentTest, ChildWindowDrawsInsideAnotherClientsWindowAndIsFound) {
    const std::string title = UniqueTitle("Velmora Pelagon");
    RecordingWindow child(kWsChild | kWsVisible, 20, 10, 120, 90, static_cast<Hwnd>(parent), title);
    ASSERT_NE(child.hwnd, kNoWindow);
    EXPECT_EQ(GetParent(child.hwnd), static_cast<Hwnd>(parent));
    EXPECT_EQ(FindTopLevelOrChild(kClassName, title.c_str()), child.hwnd);

    SDL_Window* sdl = SdlWindowOf(child.hwnd);
    ASSERT_NE(sdl, nullptr);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    windowtest::PumpPendingEvents(child.hwnd);
    // What XGetImage returns for covered parts of a window is undefined, so the parent is raised
    // before the picture is drawn and read.
    XRaiseWindow(other, parent);
    XSync(other, False);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(sdl);
    // Waits until the drawing is done, because the pixel is then read over another connection that
    // knows nothing of pending GL work.
    glFinish();
    XImage* image =
        XGetImage(other, static_cast<::Window>(child.hwnd), 60, 45, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    SDL_GL_DeleteContext(context);
    // The point read, 60 by 45, is the middle of the 120 by 90 child. The mask drops the unused
    // top byte and leaves pure green.
    EXPECT_EQ(pixel & 0xFFFFFFu, 0x00FF00u);

    Rect client;
    ASSERT_TRUE(GetClientRect(child.hwnd, client));
    EXPECT_EQ(client, (Rect{0, 0, 120, 90}));
    ASSERT_TRUE(MoveWindow(child.hwnd, 0, 0, 240, 180));
    // Messages for earlier sizes may arrive first, so the wait accepts the wanted size anywhere
    // among those recorded.
    EXPECT_TRUE(PumpUntil([&] {
        for (const Msg& msg : child.Only({kWmSize})) {
            if (msg.lParam == MakeLParam(240, 180)) {
                return true;
            }
        }
        return false;
    }));
}

TEST_F(ForeignParentTest, ChildWindowOutlivesItsParentCleanly) {
    RecordingWindow child(kWsChild | kWsVisible, 0, 0, 50, 50, static_cast<Hwnd>(parent));
    ASSERT_NE(child.hwnd, kNoWindow);
    XDestroyWindow(other, parent);
    XSync(other, False);
    // TearDown destroys whatever parent holds. The old id is dead by now, and using it would raise
    // an X error, which Xlib's default handler answers by ending the process, so a small new
    // window takes its place.
    parent = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    // The child ends with its parent: its procedure sees WM_DESTROY (a preview then quits).
    EXPECT_TRUE(PumpUntil([&] { return !child.Only({kWmDestroy}).empty(); }));
    EXPECT_FALSE(IsWindow(child.hwnd));
    EXPECT_FALSE(DestroyWindow(child.hwnd)); // gone already: nothing left to do, no fatal error
}

// Runs the work on a thread with a small stack of 256 KiB, and waits for it.
void RunOnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // For a tree 3000 levels deep this leaves about 87 bytes a level (262144 / 3000), too little
    // for a walk that calls itself once per level.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // Only the address of work is passed, which is sound because the join below keeps this
    // function from returning while the thread uses it.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(ForeignParentTest, SearchWalksADeepTreeInOrderOnASmallStack) {
    // Another client's tree: a chain 3000 windows deep, and a window beside the chain's top,
    // made last, so it lies above the chain and comes first.
    std::vector<Hwnd> expected;
    ::Window at = parent;
    for (int level = 0; level < 3000; ++level) {
        at = XCreateSimpleWindow(other, at, 0, 0, 1, 1, 0, 0, 0);
        // Noting each window as it is made gives the expected order, with a parent before its
        // child.
        expected.push_back(static_cast<Hwnd>(at));
    }
    const ::Window beside = XCreateSimpleWindow(other, parent, 0, 0, 1, 1, 0, 0, 0);
    expected.insert(expected.begin(), static_cast<Hwnd>(beside));
    // The search runs over the layer's own connection, so the server must have handled all these
    // requests first.
    XSync(other, False);

    std::vector<Hwnd> seen;
    RunOnSmallStack([&] {
        EnumChildWindows(static_cast<Hwnd>(parent), [&](Hwnd hwnd) {
            seen.push_back(hwnd);
            return true;
        });
    });
    // Comparing the whole list catches a window left out, visited twice or reported out of order
    // among the 3001.
    EXPECT_EQ(seen, expected);
}

TEST(CrossProcessTest, BadWindowIdsAreRefused) {
    const Hwnd bad = 0x7FFFFF0u;
    RecordingWindow child(kWsChild | kWsVisible, 0, 0, 50, 50, bad);
    EXPECT_EQ(child.hwnd, kNoWindow);
    // A child style without a parent is refused just like one with a parent that does not exist.
    RecordingWindow orphan(kWsChild | kWsVisible, 0, 0, 50, 50, kNoWindow);
    EXPECT_EQ(orphan.hwnd, kNoWindow);
    std::string text;
    EXPECT_FALSE(IsWindow(bad));
    // These calls must report failure themselves. An X error left to Xlib's default handler would
    // end the whole test program.
    EXPECT_FALSE(GetClassName(bad, text));
    EXPECT_FALSE(GetWindowText(bad, text));
    EXPECT_FALSE(PostMessage(bad, kLaunchClose, 0, 0));
    EXPECT_FALSE(SetForegroundWindow(bad));
    Rect rect;
    EXPECT_FALSE(GetClientRect(bad, rect));
    EXPECT_EQ(FindWindow("Class that nobody has", nullptr), kNoWindow);
}

} // namespace
