"""Route modules of the service.

Each module here has setup(service) and is loaded in name order at start. A module adds its
handlers to service.api (HTTPS web API), its admin routes to service.admin under
/admin/<module>/..., its own listener with service.add_listener (and its host to
service.endpoints when the client must find it), signs with service.signs.register, and
returns its state to the fixtures on service.on_reset.
"""

import importlib
import pkgutil


def setup_all(service):
    loaded = []
    for module_info in sorted(pkgutil.iter_modules(__path__), key=lambda m: m.name):
        module = importlib.import_module(__name__ + "." + module_info.name)
        if hasattr(module, "setup"):
            module.setup(service)
            loaded.append(module_info.name)
    return loaded
