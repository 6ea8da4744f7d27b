"""The service's demo data, read from a JSON file (fixtures.json beside this module)."""

import json
import os

DEFAULT_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures.json")


class Fixtures:
    def __init__(self, path=DEFAULT_PATH):
        self.path = path
        self.reload()

    def reload(self):
        with open(self.path, encoding="utf-8") as source:
            self.data = json.load(source)

    def app_secret(self, app_id):
        """Secret of an application id, or None for an unknown application."""
        return self.data.get("apps", {}).get(app_id)

    def section(self, name):
        return self.data.setdefault(name, {})
