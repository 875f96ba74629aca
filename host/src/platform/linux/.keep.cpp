// Keeps the Linux library non-empty before its first implementation lands.
