; LINES50.COM: sets the 80 x 50 text mode (mode 3, then the BIOS's 8 x 8
; font) and writes a line in it, for the program after it to find.
bits 16
org 100h
    mov ax, 3
    int 10h
    mov ax, 1112h
    xor bl, bl
    int 10h
    mov ah, 9
    mov dx, text
    int 21h
    mov ax, 4C00h
    int 21h
text: db "80 x 50", 13, 10, "$"
