# bash completion for norix-cli                                        -*- shell-script -*-
# Installed as share/bash-completion/completions/norix-cli.

_norix_cli_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# Parameter names for read, from the dictionary norix-cli carries; a name with a blank comes
# back escaped, as one word.
_norix_cli_parameters() {
    local names name
    names=$(norix-cli params 2>/dev/null | cut -f2)
    COMPREPLY=()
    while IFS= read -r name; do
        [[ -n $name ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done < <(IFS=$'\n' compgen -W "$names" -- "$1")
}

# Serial devices for --port: the by-id names first, then the plain device nodes.
_norix_cli_ports() {
    local devices=() path
    for path in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM*; do
        [[ -e $path ]] && devices+=("$path")
    done
    mapfile -t COMPREPLY < <(compgen -W "${devices[*]}" -- "$1")
}

_norix_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local global="--port --no-checksum --timeout --transcript --json --password-stdin --verbose --quiet --help --version"

    # The option before the cursor takes a value.
    case $prev in
        --port)
            _norix_cli_ports "$cur"
            return
            ;;
        --transcript | --out)
            _norix_cli_files "$cur"
            return
            ;;
        --every | --for | --tag | --by | --comment | --timeout | --count)
            return
            ;;
    esac

    # The command and, for config, its procedure: the first words that are neither options nor
    # option values.
    local command="" action="" i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --port | --transcript | --out | --every | --for | --tag | --by | --comment | --timeout | --count)
                ((i++))
                ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=$word
                elif [[ $command == config && -z $action ]]; then
                    action=$word
                fi
                ;;
        esac
    done

    local options=""
    case $command in
        "")
            if [[ $cur != -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "ports read show params watch log config set cal reset-total simulate kfactor bus help" -- "$cur")
                return
            fi
            ;;
        ports) options="--no-probe" ;;
        read)
            options="--raw"
            if [[ $cur != -* ]]; then
                _norix_cli_parameters "$cur"
                return
            fi
            ;;
        watch) options="--every --count --csv" ;;
        log) options="--out --every --for --params --force" ;;
        config)
            if [[ -z $action ]]; then
                if [[ $cur != -* ]]; then
                    mapfile -t COMPREPLY < <(compgen -W "save recall diff" -- "$cur")
                    return
                fi
            elif [[ $action == recall ]]; then
                options="--check"
            elif [[ $action == diff ]]; then
                options=""
            else
                options="--force"
            fi
            if [[ -n $action && $cur != -* ]]; then
                _norix_cli_files "$cur"
                return
            fi
            ;;
        cal) options="--tag --by --comment --certificate --force" ;;
        help)
            if [[ $cur != -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "ports read show params watch log config set cal reset-total simulate kfactor bus" -- "$cur")
                return
            fi
            ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options $global" -- "$cur")
    fi
} &&
    complete -F _norix_cli norix-cli
