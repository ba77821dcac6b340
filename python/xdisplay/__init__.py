"""X display helpers shared by the end-to-end tests (e2e/) and the scripts
(scripts/): a private Xvfb with its environment, xdotool, screenshots as
pixels, and waiting by polling."""
from .display import Display, Timeout, kill_xvfb, start_xvfb, stop, wait_for, xdotool
from .image import Image

__all__ = ['Display', 'Image', 'Timeout', 'kill_xvfb', 'start_xvfb', 'stop', 'wait_for', 'xdotool']
