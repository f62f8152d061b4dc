#!/bin/sh
# The screen and the reaction times of the real burolink, measured from the
# outside by one process that owns both ends: the program's terminal (an
# 80 x 25 pseudo-terminal, TERM=xterm-256color) and its COM2 (a second
# pseudo-terminal on which this script plays a Hayes modem and the Equifax
# service). Every figure is a difference of two readings of one monotonic
# clock in that process, so no clocks are compared across processes.
#   - bytes written to the terminal: the first full screen, a key typed into
#     the initials field and into the customer form, one Down in the menu;
#   - time from the start (fork) to the first byte and to the complete first
#     screen;
#   - ESC: from writing the byte to the terminal to the first byte of the
#     program's answer on the screen (main menu, a form field);
#   - a received byte: from writing the last byte of CONNECT, of the Equifax
#     prompt or of the end marker to COM2 to the program's first reaction
#     (screen output or bytes back on COM2), in the dial wait, the prompt wait
#     and the capture on a silent line;
#   - the peer: picocom on a pseudo-terminal, from writing one byte to its
#     line to the byte on its terminal.
# Each reaction is measured several times; the script prints the median and
# the worst.
#   bench/screen_latency.sh [repeats]      (default 5)
set -eu
. "$(dirname "$0")/process_common.sh"
REPEATS=${1:-5}
need python3
build_targets burolink
write_config

cd "$WORK"
python3 - "$BIN" "$REPEATS" <<'PY'
import fcntl, os, pty, select, signal, struct, sys, termios, time, tty, shutil
sys.stdout.reconfigure(line_buffering=True)

BIN, REPEATS = sys.argv[1], int(sys.argv[2])
clock = time.monotonic

def nonblocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
    return fd

def open_pty(rows=25, cols=80):
    master, slave = pty.openpty()
    nonblocking(master)
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', rows, cols, 0, 0))
    return master, slave

class Run:
    """The program on a terminal pty, COM2 on a second pty played by us."""
    def __init__(self, argv, env_extra, with_line=True):
        self.term, term_slave = open_pty()
        self.line = None
        env = dict(os.environ, TERM='xterm-256color', LC_ALL='C.UTF-8',
                   BUROLINK_COM1='none', BUROLINK_COM3='none', BUROLINK_COM4='none',
                   BUROLINK_COM2='none', BUROLINK_LPT1=os.path.abspath('printer.out'))
        if with_line:
            self.line, line_slave = pty.openpty()
            nonblocking(self.line)
            tty.setraw(line_slave)
            env['BUROLINK_COM2'] = os.ttyname(line_slave)
            os.close(line_slave)   # the program opens it by name
        env.update(env_extra)
        self.started = clock()
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(term_slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(term_slave, fd)
            os.execvpe(argv[0], argv, env)
        os.close(term_slave)
        self.screen = []   # (time, bytes) written to the terminal
        self.heard = []    # (time, bytes) the program sent on COM2
        self.heard_text = b''

    def pump(self, seconds):
        """Reads both ends for this long (or one pass when 0)."""
        until = clock() + seconds
        while True:
            fds = [self.term] + ([self.line] if self.line is not None else [])
            left = max(0.0, until - clock())
            ready, _, _ = select.select(fds, [], [], left)
            now = clock()
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b''
                if not data:
                    continue
                if fd == self.term:
                    self.screen.append((now, data))
                else:
                    self.heard.append((now, data))
                    self.heard_text += data
            if now >= until:
                return

    def settle(self, quiet=0.4, limit=10.0):
        """Reads until the terminal has been quiet this long."""
        end = clock() + limit
        while clock() < end:
            count = len(self.screen)
            self.pump(quiet)
            if len(self.screen) == count:
                return

    def bytes_since(self, t):
        return sum(len(d) for (at, d) in self.screen if at >= t)

    def key(self, data):
        t = clock()
        os.write(self.term, data)
        return t

    def send_line(self, data):
        t = clock()
        os.write(self.line, data)
        return t

    def first_reaction(self, t, limit=2.0):
        """Seconds from t to the first screen output or COM2 byte after t."""
        end = t + limit
        while clock() < end:
            after = [at for (at, _) in self.screen + self.heard if at >= t]
            if after:
                return min(after) - t
            self.pump(0.001)
        return None

    def wait_heard(self, text, limit=15.0):
        end = clock() + limit
        while clock() < end:
            if text in self.heard_text:
                return True
            self.pump(0.01)
        return False

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        end = clock() + 3
        while clock() < end:
            done, _ = os.waitpid(self.pid, os.WNOHANG)
            if done:
                break
            self.pump(0.05)
        for fd in (self.term, self.line):
            if fd is not None:
                os.close(fd)

def ms(x):
    return '%7.2f ms' % (x * 1000) if x is not None else '   none  '

def summary(label, values, target=None):
    got = sorted(v for v in values if v is not None)
    if not got:
        print('%-52s no reaction' % label)
        return
    median = got[len(got) // 2]
    note = '' if target is None else ('  (target %d ms)' % target)
    print('%-52s median %s  worst %s  n=%d%s' % (label, ms(median), ms(got[-1]), len(got), note))

# ---- 1. the first screen and the bytes per key -------------------------
def first_screen_run():
    run = Run([BIN], {}, with_line=False)
    while not run.screen:
        run.pump(0.01)
    run.settle(quiet=0.5)
    return run, run.screen[0][0] - run.started, run.screen[-1][0] - run.started

starts, completes = [], []
for _ in range(REPEATS - 1):
    other, first_byte, complete = first_screen_run()
    starts.append(first_byte); completes.append(complete)
    other.stop()
run, first_byte, complete = first_screen_run()
starts.append(first_byte); completes.append(complete)
first_screen = run.bytes_since(0)

t = run.key(b'\x1b[B'); run.settle(); down = run.bytes_since(t)
t = run.key(b'\x1b[A'); run.settle(); up = run.bytes_since(t)
t = run.key(b'A'); run.settle(); initials_screen = run.bytes_since(t)
t = run.key(b'J'); run.settle(); initials_key = run.bytes_since(t)
t = run.key(b'K'); run.settle(); initials_key2 = run.bytes_since(t)
t = run.key(b'\r'); run.settle(); form_screen = run.bytes_since(t)
form_keys = []
for ch in b'SMITH':
    t = run.key(bytes([ch])); run.settle(quiet=0.3); form_keys.append(run.bytes_since(t))
run.stop()

print('screen (TERM=xterm-256color, 80 x 25, LC_ALL=C.UTF-8)')
summary('  first byte on the terminal after the start', starts)
summary('  first screen complete after the start', completes, 30)
print('  first full screen: %d bytes (target 8192)' % first_screen)
print('  one Down key in the main menu: %d bytes, Up back: %d bytes' % (down, up))
print('  A: the initials box: %d bytes' % initials_screen)
print('  a key typed into the initials field: %d, %d bytes (target 64)' % (initials_key, initials_key2))
print('  Enter: the customer form: %d bytes' % form_screen)
print('  keys typed into the form\'s first field: %s bytes (target 64)' % ', '.join(map(str, form_keys)))

# ---- 2. ESC in the main menu and in a field -----------------------------
menu, field = [], []
for _ in range(REPEATS):
    run = Run([BIN], {}, with_line=False)
    run.settle(quiet=0.3)
    time.sleep(0.2)                      # well inside an idle wait
    run.pump(0.0)
    t = run.key(b'\x1b'); menu.append(run.first_reaction(t)); run.settle(quiet=0.2)
    run.key(b'n'); run.settle(quiet=0.2)   # back from the exit question
    run.key(b'A'); run.settle(quiet=0.3)
    time.sleep(0.2); run.pump(0.0)
    t = run.key(b'\x1b'); field.append(run.first_reaction(t)); run.settle(quiet=0.2)
    run.stop()

# ---- 3. a received byte in the dial wait, the prompt wait, the capture --
def modem_answers(run):
    """Answers the modem's command lines with OK, once each."""
    lines = run.heard_text.split(b'\r')
    return lines

dial, prompt, capture = [], [], []
for _ in range(REPEATS):
    run = Run([BIN], {})
    run.settle(quiet=0.3)
    run.key(b'A'); run.settle(quiet=0.3)
    run.key(b'AB\r'); run.settle(quiet=0.3)
    run.key(b'\x1b[21~'); run.settle(quiet=0.3)      # F10
    run.key(b'\x1bOP')     # F1: standard report; Equifax, the only bureau with a code, is called
    answered = 0
    end = clock() + 20
    while clock() < end and b'ATD' not in run.heard_text.upper():
        run.pump(0.01)
        commands = run.heard_text.count(b'\r')
        while answered < commands:
            answered += 1
            run.send_line(b'\r\nOK\r\n')
    run.pump(1.0)                                     # the dial wait, idle
    t = run.send_line(b'\r\nCONNECT 2400\r\n'); dial.append(run.first_reaction(t))
    # The program pauses 2 s, sends CR LF and waits for the prompt, sending
    # CR LF every 3 s; the prompt goes out in a quiet moment of that wait.
    run.pump(2.0 + 1.0 + 1.2)
    t = run.send_line(b'\r\nPLEASE SIGN-ON\r\n'); prompt.append(run.first_reaction(t))
    if run.wait_heard(b'482KM35-70'):
        run.pump(0.3)
        run.send_line(b'\r\nPROCEED\r\n')
        mark = len(run.heard_text)
        end = clock() + 10
        while clock() < end and run.heard_text[mark:].count(b'\r') < 3:
            run.pump(0.01)
        run.pump(1.5)                                 # the capture, on a silent line
        t = run.send_line(b'REPORT TEXT\r\nEND OF REPORT'); capture.append(run.first_reaction(t))
    run.stop()

# ---- 4. the peer: picocom from its line to its terminal -----------------
peer = []
if shutil.which('picocom'):
    for _ in range(REPEATS):
        line, line_slave = pty.openpty()
        tty.setraw(line_slave)
        name = os.ttyname(line_slave)
        os.close(line_slave)
        run = Run(['picocom', '-q', name], {}, with_line=False)
        run.line = nonblocking(line)
        run.settle(quiet=0.5)
        time.sleep(0.2); run.pump(0.0)
        t = clock(); os.write(line, b'x')
        end = t + 2
        got = None
        while clock() < end and got is None:
            run.pump(0.001)
            after = [at for (at, d) in run.screen if at >= t and b'x' in d]
            if after:
                got = after[0] - t
        peer.append(got)
        run.stop()

print('reaction times (a single clock; median and worst of %d)' % REPEATS)
summary('  ESC in the main menu -> exit question', menu, 20)
summary('  ESC in the initials field -> the field ends', field, 20)
summary('  CONNECT in the dial wait -> reaction', dial, 20)
summary('  prompt in the prompt wait -> reaction', prompt, 20)
summary('  end marker in a silent capture -> reaction', capture, 20)
if peer:
    summary('  peer: picocom, a byte on its line -> its terminal', peer)
else:
    print('  peer: picocom is not installed (apt-get install picocom)')
PY
