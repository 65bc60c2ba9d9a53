"""The generators' last step: a file of exactly MEGABYTES million bytes, their text repeated."""


def write_repeated(out, chunk, megabytes):
    target = megabytes * 1000 * 1000
    with open(out, "wb") as f:
        written = 0
        while written < target:
            part = chunk[: target - written]
            f.write(part)
            written += len(part)
