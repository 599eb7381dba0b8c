"""Configuration files for the tool, written from tables: {section: {key: value}}."""

import copy
import json


def toml(config):
    """TOML text from {section: {key: value}}; None values are left out, so that a row of a
    table can remove a key of the base configuration."""
    def value(v):
        if isinstance(v, bool):
            return "true" if v else "false"
        if isinstance(v, int):
            return str(v)
        if isinstance(v, str):
            return json.dumps(v)   # a JSON string is a TOML basic string
        if isinstance(v, (list, tuple)):
            return "[" + ", ".join(value(x) for x in v) + "]"
        raise TypeError(f"no TOML form for {v!r}")
    parts = []
    for section, keys in config.items():
        lines = [f"{key} = {value(v)}" for key, v in keys.items() if v is not None]
        if lines:
            parts.append(f"[{section}]\n" + "\n".join(lines) + "\n")
    return "\n".join(parts)


def merged(base, changes):
    """A copy of a configuration with a row's changes laid over it, section by section."""
    result = copy.deepcopy(base)
    for section, keys in (changes or {}).items():
        result.setdefault(section, {}).update(keys)
    return result
