"""python3 -m korvo_service serve --state-dir DIR [--fixtures FILE] [--lifetime SECONDS]"""

import argparse
import asyncio
import signal
import sys

from . import admin, routes
from .service import Service


async def serve(args):
    service = Service(args.state_dir, args.fixtures)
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
    args = parser.parse_args()
    asyncio.run(serve(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
