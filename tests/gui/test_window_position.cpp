// Where the main window opens, under a real window manager: openbox on its
// own Xvfb display. The program is started, closed with the close box and
// started again; the saved position must hold still and the frame must stay
// on the screen.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWaitMs = 30000;
constexpr int kPollMs = 20;
// How long the frame must keep one place before it counts as placed.
constexpr int kSettleMs = 300;

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
};

struct Frame {
  Point at;
  int width = 0;
  int height = 0;
  int titleHeight = 0;  // the frame's top extent: title bar and border
};

bool PollUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(kPollMs);
  }
  return true;
}

QProcessEnvironment SessionEnvironment(const std::filesystem::path& home, const QString& display) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString folder = QString::fromStdString(home.string());
  environment.insert(QStringLiteral("HOME"), folder);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/.config"));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder + QStringLiteral("/.cache"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/.local/share"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("XAUTHORITY"));
  if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
  return environment;
}

// A child process that is ended when the test leaves, on every path.
class Child {
 public:
  ~Child() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(kWaitMs)) process_.kill();
    process_.waitForFinished(kWaitMs);
  }
  QProcess& operator*() { return process_; }
  QProcess* operator->() { return &process_; }

 private:
  QProcess process_;
};

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// A reply of the X server, freed when it goes.
template <typename Reply>
using ReplyOf = std::unique_ptr<Reply, decltype(&std::free)>;
template <typename Reply>
ReplyOf<Reply> Owned(Reply* reply) {
  return ReplyOf<Reply>(reply, &std::free);
}

// A client connection to the test's display, asking the window manager what
// it did with the program's window.
class XClient {
 public:
  explicit XClient(const std::string& name) : connection_(xcb_connect(name.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_.get()) == 0) {
      root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
    }
  }
  bool Connected() const { return root_ != 0; }

  bool WindowManagerRunning() { return !Cardinals(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }

  // The managed top-level window of the process pid, once the window manager lists it.
  std::optional<xcb_window_t> WindowOf(qint64 pid) {
    for (const std::uint32_t window : Cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
      const auto owner = Cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
      if (!owner.empty() && static_cast<qint64>(owner.front()) == pid) return window;
    }
    return std::nullopt;
  }

  // The frame as the window manager draws it: the client's place on the root
  // window widened by the frame extents the manager announces.
  std::optional<Frame> FrameOf(xcb_window_t window) {
    xcb_connection_t* c = connection_.get();
    const auto extents = Cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    const auto attributes = Owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    const auto geometry = Owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const auto place =
        Owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root_, 0, 0), nullptr));
    if (extents.size() != 4 || !attributes || !geometry || !place) return std::nullopt;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    const int left = static_cast<int>(extents[0]);
    const int right = static_cast<int>(extents[1]);
    const int top = static_cast<int>(extents[2]);
    const int bottom = static_cast<int>(extents[3]);
    return Frame{{place->dst_x - left, place->dst_y - top},
                 geometry->width + left + right,
                 geometry->height + top + bottom,
                 top};
  }

  // What a click on the close box does: asks the window manager to close the window.
  void PressCloseBox(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // from a pager or the user, not the program
    xcb_send_event(connection_.get(), 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_.get());
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_connection_t* c = connection_.get();
    const auto reply = Owned(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  std::vector<std::uint32_t> Cardinals(xcb_window_t window, const char* property, xcb_atom_t type) {
    xcb_connection_t* c = connection_.get();
    const auto reply =
        Owned(xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(property), type, 0, 1024), nullptr));
    std::vector<std::uint32_t> values;
    if (!reply || reply->type != type || reply->format != 32) return values;
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    values.assign(items, items + xcb_get_property_value_length(reply.get()) / 4);
    return values;
  }

  std::unique_ptr<xcb_connection_t, ConnectionCloser> connection_;
  xcb_window_t root_ = 0;
};

// The [window] position the INI file holds, when it holds one.
std::optional<Point> SavedPosition(const std::filesystem::path& ini) {
  std::optional<int> left;
  std::optional<int> top;
  for (const auto& [section, line] : test::IniEntries(ini)) {
    if (section != "window") continue;
    if (line.starts_with("left=")) left = std::stoi(line.substr(5));
    if (line.starts_with("top=")) top = std::stoi(line.substr(4));
  }
  if (!left || !top) return std::nullopt;
  return Point{*left, *top};
}

void WriteSavedPosition(const std::filesystem::path& ini, Point at) {
  std::ofstream out(ini, std::ios::binary);
  out << "[window]\r\ntop=" << at.y << "\r\nleft=" << at.x << "\r\n\r\n";
}

class WindowPositionTest : public testing::Test {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) GTEST_SKIP() << "needs Xvfb and openbox (scripts/install-deps.sh)";

    // Xvfb picks a free display itself and names it on its standard output.
    server_->setProcessEnvironment(SessionEnvironment(scratch_.Path(), QString()));
    server_->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(PollUntil([this] {
      server_->waitForReadyRead(kPollMs);
      return server_->canReadLine() || server_->state() == QProcess::NotRunning;
    })) << "Xvfb named no display";
    ASSERT_TRUE(server_->canReadLine()) << server_->readAllStandardError().toStdString();
    display_ = QStringLiteral(":") + QString::fromLatin1(server_->readLine()).trimmed();

    x_ = std::make_unique<XClient>(display_.toStdString());
    ASSERT_TRUE(x_->Connected()) << display_.toStdString();
    manager_->setProcessEnvironment(SessionEnvironment(scratch_.Path(), display_));
    manager_->start(openbox, {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(PollUntil([this] { return x_->WindowManagerRunning(); })) << "openbox did not start";

    std::filesystem::copy_file(TALVO_IMAGE_TOOL_PATH, program_);
  }

  // Starts the program, waits until the window manager has placed its frame
  // and the frame holds still, presses the close box and waits for the end.
  // Returns the frame as it was shown.
  std::optional<Frame> RunOnce() {
    Child program;
    QProcessEnvironment environment = SessionEnvironment(scratch_.Path(), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // In the sanitizer build: what the X libraries keep until exit is not this
    // test's business (the offscreen suites check the program's own memory).
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    program->setProcessEnvironment(environment);
    program->setWorkingDirectory(QString::fromStdString(scratch_.Path().string()));
    program->start(QString::fromStdString(program_.string()), {});
    if (!program->waitForStarted(kWaitMs)) return std::nullopt;

    std::optional<xcb_window_t> window;
    if (!PollUntil([&] { return (window = x_->WindowOf(program->processId())).has_value(); })) return std::nullopt;
    std::optional<Frame> frame;
    QDeadlineTimer still(kSettleMs);
    const bool placed = PollUntil([&] {
      const std::optional<Frame> now = x_->FrameOf(*window);
      if (!now || !frame || !(now->at == frame->at)) still.setRemainingTime(kSettleMs);
      frame = now;
      return frame && still.hasExpired();
    });
    if (!placed) return std::nullopt;

    x_->PressCloseBox(*window);
    if (!program->waitForFinished(kWaitMs) || program->exitCode() != 0) return std::nullopt;
    return frame;
  }

  static void ExpectTitleBarOnScreen(const Frame& frame) {
    EXPECT_GE(frame.at.x, 0);
    EXPECT_GE(frame.at.y, 0);
    EXPECT_LE(frame.at.x + frame.width, kScreenWidth);
    EXPECT_LE(frame.at.y + frame.titleHeight, kScreenHeight);
  }

  test::ScratchDir scratch_;
  std::filesystem::path program_ = scratch_ / "talvo-image-tool";
  std::filesystem::path ini_ = scratch_ / "talvo-image-tool.ini";
  Child server_;
  Child manager_;
  QString display_;
  std::unique_ptr<XClient> x_;
};

TEST_F(WindowPositionTest, TheFrameHoldsStillFromOneSessionToTheNext) {
  const std::optional<Frame> first = RunOnce();
  ASSERT_TRUE(first) << "the first session did not show its window and end by the close box";
  ExpectTitleBarOnScreen(*first);
  EXPECT_GT(first->titleHeight, 0) << "openbox drew no title bar";
  const std::optional<Point> saved = SavedPosition(ini_);
  ASSERT_TRUE(saved) << "the close box saved no position";
  EXPECT_EQ(*saved, first->at) << "what is saved is the frame as shown";

  for (int session = 2; session <= 4; ++session) {
    SCOPED_TRACE(session);
    const std::optional<Frame> again = RunOnce();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->at, *saved) << "the frame opens where it was closed";
    EXPECT_EQ(SavedPosition(ini_), saved) << "closing without a move saves the same position";
    ExpectTitleBarOnScreen(*again);
  }
}

TEST_F(WindowPositionTest, ASavedPositionOpensTheFrameThereWhenItFits) {
  WriteSavedPosition(ini_, {192, 107});
  const std::optional<Frame> shown = RunOnce();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->at, (Point{192, 107}));
  EXPECT_EQ(SavedPosition(ini_), (Point{192, 107}));
}

TEST_F(WindowPositionTest, APositionThatHidesTheTitleBarIsMovedOntoTheScreen) {
  for (const Point saved : {Point{-1, -20}, Point{5000, 300}, Point{300, -400}, Point{-3000, 5000}}) {
    SCOPED_TRACE(testing::PrintToString(saved));
    WriteSavedPosition(ini_, saved);
    const std::optional<Frame> shown = RunOnce();
    ASSERT_TRUE(shown);
    ExpectTitleBarOnScreen(*shown);
  }
}

}  // namespace
}  // namespace talvo
