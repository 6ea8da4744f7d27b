"""python3 -m korvo_service serve --state-dir DIR [--fixtures FILE] [--lifetime SECONDS]
[--again]"""

import argparse
import asyncio
import ctypes
import json
import os
import signal
import sys

from . import admin, routes
from .service import Service


M_TOP_PAD = -2
HEAP_TOP_PAD = 64 << 20


def keep_heap_top():
    """Every request of an upload passes its body through buffers of some hundred KiB.
    glibc hands the top of the heap back to the system once they are freed and asks for it
    again for the next request's, with a page fault per page each time: that tripled the
    service's processor time for a 100 MiB upload in 1 MiB parts. Keeping some of it makes
    a part cost about as much as the same bytes in one request."""
    try:
        ctypes.CDLL(None).mallopt(M_TOP_PAD, HEAP_TOP_PAD)
    except (OSError, AttributeError):
        pass


def last_description(state_dir):
    """What the service that last ran in state_dir wrote of itself (stop.sh keeps it as
    service.last.json), or exits when there is none."""
    path = os.path.join(state_dir, "service.last.json")
    try:
        with open(path, encoding="utf-8") as source:
            return json.load(source)
    except (OSError, ValueError) as error:
        sys.exit("korvo local service: --again needs %s (%s)" % (path, error))


async def serve(args):
    again = last_description(args.state_dir) if args.again else None
    fixtures = args.fixtures
    if again:
        fixtures = fixtures or again.get("fixtures")
        if again.get("web_channel_script") and not os.environ.get("KORVO_WEB_CHANNEL_SCRIPT"):
            os.environ["KORVO_WEB_CHANNEL_SCRIPT"] = again["web_channel_script"]
    service = Service(args.state_dir, fixtures, again)
    admin.setup(service)
    loaded = routes.setup_all(service)
    await service.start()
    print("korvo local service: api https://%s, admin http://%s, modules %s, state in %s"
          % (service.host("api"), service.host("admin"), ", ".join(loaded),
             service.state_dir), flush=True)

    loop = asyncio.get_running_loop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, service.stopped.set)
    try:
        # A service whose cleanup never came does not outlive its purpose for long.
        await asyncio.wait_for(service.stopped.wait(), timeout=args.lifetime)
    except asyncio.TimeoutError:
        print("korvo local service: lifetime over, stopping", flush=True)
    await service.stop()


def main():
    parser = argparse.ArgumentParser(prog="korvo_service")
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("serve", help="run the service until SIGTERM")
    run.add_argument("--state-dir", required=True,
                     help="folder for ca.pem, endpoints.ini and service.json")
    run.add_argument("--fixtures", help="fixtures JSON file (default: the built-in one)")
    run.add_argument("--lifetime", type=float, default=3 * 3600,
                     help="seconds after which the service stops by itself")
    run.add_argument("--again", action="store_true",
                     help="start as the service that last ran in the state folder: its "
                          "ports, certificate, fixtures and web channel script (an outage "
                          "and recovery, as its clients see it)")
    args = parser.parse_args()
    keep_heap_top()
    asyncio.run(serve(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
