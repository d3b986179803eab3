; The program's entry. DOS loads a .COM at offset 100h of one segment, with
; CS = DS = ES = SS, SP near the top of the segment and the direction flag
; clear. The compiled code is 16-bit code using 32-bit registers: it
; addresses its stack through ESP and returns with 32-bit return addresses.

bits 16
cpu 386

section .startup progbits alloc exec

global _start
; Compiled freestanding, main is an ordinary C++ function: int main(), by its
; C++ name.
extern _Z4mainv
extern __bss_start
extern __bss_end

_start:
    cld
    call need_386
    movzx esp, sp           ; the upper half of ESP would move every stack address
    ; .bss is not part of the file: whatever lies in memory there is cleared.
    mov di, __bss_start
    mov cx, __bss_end
    sub cx, di
    xor al, al
    rep stosb
    call need_387           ; leaves the x87 initialised by FNINIT
    mov ax, 2523h           ; Ctrl-C and Ctrl-Break as DOS takes them: ctrl_break
    mov dx, ctrl_break
    int 21h
    call dword _Z4mainv     ; a 32-bit return address, as main returns with one
    mov ah, 4Ch             ; exit with main's value as the status
    int 21h

; DOS calls INT 23h when it finds Ctrl-C or Ctrl-Break pending during a DOS
; call (with BREAK ON, any call, the exit too). The program ends as the keys
; end it when read, with status 130; no DOS call is made while graphics mode
; is open, so the text mode is already back. DOS puts the vector back at the
; end from the program segment prefix.
ctrl_break:
    mov ax, 4C82h
    int 21h

; Returns on a 386 or later; otherwise says so and ends with status 1. On an
; 8086 the flags' bits 12-15 are always set, on a 286 in real mode always
; clear; a 386 keeps what is written there.
need_386:
    pushf
    pop ax
    mov bx, ax
    and ax, 0FFFh
    push ax
    popf
    pushf
    pop ax
    and ax, 0F000h
    cmp ax, 0F000h
    je .old
    mov ax, bx
    or ax, 7000h
    push ax
    popf
    pushf
    pop ax
    push bx
    popf
    test ax, 7000h
    jz .old
    ret
.old:
    mov dx, no_386
    mov cx, no_386_length
    jmp fail

; Initialises the x87 (FNINIT: all exceptions masked, the default 64-bit
; precision); without one the status word does not come back as 0, and the
; program says so and ends with status 1. The precision is left as it is:
; FloatingPointLine's double-precision expressions are evaluated in it and
; give the Linux program's pixels at 64 and 53 bits, not at 24
; (tests/dos/qemu_test.cpp). DOSBox's FPU computes in double whatever the
; control word says; QEMU's follows it, so the test runs there.
need_387:
    fninit
    mov word [fpu_status], 5A5Ah
    fnstsw [fpu_status]
    cmp byte [fpu_status], 0
    jne .none
    ret
.none:
    mov dx, no_387
    mov cx, no_387_length
    ; falls through

; Writes CX bytes from DX to standard output and ends with status 1.
fail:
    mov ah, 40h
    mov bx, 1
    int 21h
    mov ax, 4C01h
    int 21h

no_386: db "This program needs a 386 or later.", 13, 10
no_386_length equ $ - no_386
no_387: db "This program needs a 387 or later.", 13, 10
no_387_length equ $ - no_387

section .bss
fpu_status: resw 1
