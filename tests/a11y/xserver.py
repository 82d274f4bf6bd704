"""The accessibility tests' X server: an Xvfb of their own, on a display
that Xvfb picks (-displayfd), so that tests run side by side."""

import os
import subprocess


def start_x_server():
    """Starts Xvfb at 1024x768, points DISPLAY at it and returns its process."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        os.environ["DISPLAY"] = ":" + display.readline().strip()
    return xvfb
